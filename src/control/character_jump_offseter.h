// Scales the height of the jump attack with the body: the attack animations animate Offset from 0
// (on the ground) to 1 (the top of the jump) and back, and this component lifts its object (the
// body's visual) by Offset × MaxHeightOffset, where the height grows with the body's CharacterSize.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class VoxelCharacter;

class CharacterJumpOffseter : public host::Component {
 public:
  /// Jump height of the smallest body. [Units: world]
  float MinJumpHeight = 0.5f;
  /// Extra jump height per unit of CharacterSize.
  float CharacterSizeToJumpHeightFactor = 0.5f;
  host::Ref<crumble::VoxelCharacter> VoxelCharacter;
  /// Jump progress written by the attack animations; 0 on the ground.
  float Offset = 0.0f;

  /// The body's current jump height. [Units: world]
  float MaxHeightOffset() const { return maxHeightOffset; }

  void Start() override;
  void Update() override;

 private:
  void VoxelOnOnDataChanged();

  float maxHeightOffset = 0.0f;
};

}  // namespace crumble
