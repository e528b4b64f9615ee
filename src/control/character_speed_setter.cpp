#include "control/character_speed_setter.h"

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "host/component_registry.h"
#include "host/nav/nav_mesh_agent.h"

namespace crumble {

float CharacterSpeedSetter::CalculatedSpeed() const {
  const crumble::CharacterController* controller = CharacterController.Get();
  const VoxelCharacter* body = controller ? controller->Voxel() : nullptr;
  float size = body && body->Data() ? body->Data()->CharacterSize() : 0.0f;
  return InitialSpeed + size * SizeToSpeedFactor;
}

void CharacterSpeedSetter::Start() {
  if (!Agent) Agent.Reset(GetComponent<host::NavMeshAgent>());
  if (!CharacterController) CharacterController.Reset(GetComponent<crumble::CharacterController>());
  VoxelCharacter* body = CharacterController ? CharacterController->Voxel() : nullptr;
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
  if (body->Data()) VoxelOnOnDataChanged();
}

void CharacterSpeedSetter::VoxelOnOnDataChanged() {
  if (host::NavMeshAgent* agent = Agent.Get()) agent->Speed = CalculatedSpeed();
}

namespace {
const bool registered = host::RegisterComponent<CharacterSpeedSetter>("CharacterSpeedSetter", [](auto& type) {
  type.Field("InitialSpeed", &CharacterSpeedSetter::InitialSpeed)
      .Field("SizeToSpeedFactor", &CharacterSpeedSetter::SizeToSpeedFactor)
      .Field("Agent", &CharacterSpeedSetter::Agent)
      .Field("CharacterController", &CharacterSpeedSetter::CharacterController);
});
}  // namespace

}  // namespace crumble
