/*
 * Each frame compares the height of its own object, not the target's, with KillHeight and hands
 * the target's voxel size to Kill.
 */
#include "physics/fall_auto_destroy.h"

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "host/component_registry.h"
#include "host/transform.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<FallAutoDestroy>(
    "FallAutoDestroy", [](auto& type) { type.Field("Target", &FallAutoDestroy::Target); });
const bool flagRegistered = host::RegisterComponent<VisibilityFlag>("VisibilityFlag");
}  // namespace

void FallAutoDestroy::Update() {
  CharacterController* target = Target.Get();
  // The negated comparison also returns for a NaN height; exactly -3 does not kill.
  if (!target || !(GetTransform().Position().y < KillHeight)) return;
  const VoxelCharacter* body = target->Voxel();
  if (!body || !body->Data()) return;
  target->Kill(body->Data()->VoxelSize());
}

}  // namespace crumble
