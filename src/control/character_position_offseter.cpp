/*
 * Recomputes its object's local position whenever the body's data changes, and once in Start if
 * data is already present.
 */
#include "control/character_position_offseter.h"

#include "character/voxel_character.h"
#include "host/component_registry.h"
#include "host/transform.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<CharacterPositionOffseter>("CharacterPositionOffseter", [](auto& type) {
  type.Field("VoxelCharacter", &CharacterPositionOffseter::VoxelCharacter);
});
}  // namespace

void CharacterPositionOffseter::Start() {
  crumble::VoxelCharacter* body = VoxelCharacter.Get();
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
  if (body->Data()) VoxelOnOnDataChanged();
}

void CharacterPositionOffseter::VoxelOnOnDataChanged() {
  const VoxelCharacterData* data = VoxelCharacter ? VoxelCharacter->Data() : nullptr;
  if (!data) return;
  // A CharacterSize of 3 and a VoxelSize of 1 give a height of 2. The whole local position is
  // replaced, so authored x and z offsets are lost.
  GetTransform().SetLocalPosition(Vec3(0.0f, (data->CharacterSize() + data->VoxelSize()) * 0.5f, 0.0f));
}

}  // namespace crumble
