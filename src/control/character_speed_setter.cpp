/*
 * Derives a walking speed from the body's size and writes it to the movement component, the
 * navigation agent or both. Awake fills the references, and Start then finds the body through the
 * controller and subscribes to its data changes. Each change recomputes the speed through
 * CalculatedSpeed.
 */
#include "control/character_speed_setter.h"

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "host/component_registry.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/physics/character_movement.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<CharacterSpeedSetter>("CharacterSpeedSetter", [](auto& type) {
  type.Field("InitialSpeed", &CharacterSpeedSetter::InitialSpeed, 0.0f, 1000.0f)
      .Field("SizeToSpeedFactor", &CharacterSpeedSetter::SizeToSpeedFactor, -1000.0f, 1000.0f)
      .Field("Character", &CharacterSpeedSetter::Character)
      .Field("Agent", &CharacterSpeedSetter::Agent)
      .Field("CharacterController", &CharacterSpeedSetter::CharacterController);
});
}  // namespace

float CharacterSpeedSetter::CalculatedSpeed() const {
  const crumble::CharacterController* controller = CharacterController.Get();
  const VoxelCharacter* body = controller ? controller->Voxel() : nullptr;
  float size = body && body->Data() ? body->Data()->CharacterSize() : 0.0f;
  // With InitialSpeed 4 and a factor of 0.5, a size of 3 gives 5.5. A negative factor, which the
  // registered range allows, makes larger bodies slower.
  return InitialSpeed + size * SizeToSpeedFactor;
}

void CharacterSpeedSetter::Awake() {
  // Only empty references are looked up, so authored ones are kept and calling Awake again from
  // Start is harmless to them.
  if (!Character) Character.Reset(GetComponent<host::CharacterMovement>());
  if (!Agent) Agent.Reset(GetComponent<host::NavMeshAgent>());
  if (!CharacterController) CharacterController.Reset(GetComponent<crumble::CharacterController>());
}

void CharacterSpeedSetter::Start() {
  // Components added in code after this one woke are looked up once more.
  Awake();
  VoxelCharacter* body = CharacterController ? CharacterController->Voxel() : nullptr;
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
  // Data set before the subscription is picked up here, without waiting for the next change.
  if (body->Data()) VoxelOnOnDataChanged();
}

void CharacterSpeedSetter::VoxelOnOnDataChanged() {
  float speed = CalculatedSpeed();
  if (host::CharacterMovement* movement = Character.Get()) movement->MaxWalkSpeed = speed;
  if (host::NavMeshAgent* agent = Agent.Get()) agent->Speed = speed;
}

}  // namespace crumble
