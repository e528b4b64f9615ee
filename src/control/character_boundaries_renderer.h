// The flat outline on the floor under a body, in the body's colour: it grows with the body
// (uniform scale ScaleFactor × CharacterSize) and stays on the floor at world height Height while
// the body jumps.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class VoxelCharacter;

class CharacterBoundariesRenderer : public host::Component {
 public:
  float ScaleFactor = 2.0f;
  /// World height of the outline. [Units: world]
  float Height = 0.01f;
  host::Ref<VoxelCharacter> Character;

  void Start() override;
  void LateUpdate() override;

 private:
  void VoxelOnOnDataChanged();
};

}  // namespace crumble
