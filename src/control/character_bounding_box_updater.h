// Keeps the body's visibility box as large as the body: on every change of stage the box becomes a
// cube of edge CharacterSize + VoxelSize × 0.5. Missing references are filled from components on the
// object or its children when it wakes.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class VoxelCharacter;
class BoundingBox;

class CharacterBoundingBoxUpdater : public host::Component {
 public:
  host::Ref<VoxelCharacter> Character;
  host::Ref<BoundingBox> Box;

  void Awake() override;
  void Start() override;

 private:
  void VoxelOnOnDataChanged();
};

}  // namespace crumble
