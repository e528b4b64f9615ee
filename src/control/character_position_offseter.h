// Lifts the body's visual so that it rests on the ground as it grows: the object's local position
// is (0, (CharacterSize + VoxelSize) / 2, 0) of the body's active stage.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class VoxelCharacter;

class CharacterPositionOffseter : public host::Component {
 public:
  host::Ref<crumble::VoxelCharacter> VoxelCharacter;

  void Start() override;

 private:
  void VoxelOnOnDataChanged();
};

}  // namespace crumble
