/*
 * Sets its object's local height on every Update to the animated Offset times a maximum height,
 * which is recomputed only when the body's data changes.
 */
#include "control/character_jump_offseter.h"

#include "character/voxel_character.h"
#include "host/animator_bindings.h"
#include "host/component_registry.h"
#include "host/transform.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<CharacterJumpOffseter>("CharacterJumpOffseter", [](auto& type) {
  type.Field("MinJumpHeight", &CharacterJumpOffseter::MinJumpHeight, host::Between(0, 1000))
      .Field("CharacterSizeToJumpHeightFactor", &CharacterJumpOffseter::CharacterSizeToJumpHeightFactor,
             host::Between(0, 100))
      .Field("VoxelCharacter", &CharacterJumpOffseter::VoxelCharacter)
      .Field("Offset", &CharacterJumpOffseter::Offset, host::Between(-1000, 1000));
});
// This registration is separate from the field list above: it exposes Offset to animation under
// the given component and field names.
const bool animated = host::RegisterAnimatableFloat<CharacterJumpOffseter>("CharacterJumpOffseter", "Offset",
                                                                           &CharacterJumpOffseter::Offset);
}  // namespace

void CharacterJumpOffseter::Start() {
  crumble::VoxelCharacter* body = VoxelCharacter.Get();
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
  if (body->Data()) VoxelOnOnDataChanged();
}

void CharacterJumpOffseter::VoxelOnOnDataChanged() {
  const VoxelCharacterData* data = VoxelCharacter ? VoxelCharacter->Data() : nullptr;
  if (!data) return;
  // With the default values, a CharacterSize of 3 gives 0.5 + 3 × 0.5 = 2.
  maxHeightOffset = MinJumpHeight + data->CharacterSize() * CharacterSizeToJumpHeightFactor;
}

void CharacterJumpOffseter::Update() {
  host::Transform& t = GetTransform();
  Vec3 p = t.LocalPosition();
  // Overwrites y but keeps x and z. Until the body has data maxHeightOffset is 0, so y stays 0
  // whatever Offset says.
  p.y = Offset * maxHeightOffset;
  t.SetLocalPosition(p);
}

}  // namespace crumble
