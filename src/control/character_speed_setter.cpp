#include "control/character_speed_setter.h"

#include <vector>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "control/character_controller_ai.h"
#include "host/component_registry.h"
#include "host/scene_object.h"

namespace crumble {
namespace {

const bool registered = host::RegisterComponent<CharacterSpeedSetter>("CharacterSpeedSetter", [](auto& type) {
  type.Field("InitialSpeed", &CharacterSpeedSetter::InitialSpeed, 0.0f, 1000.0f)
      .Field("SizeToSpeedFactor", &CharacterSpeedSetter::SizeToSpeedFactor, -1000.0f, 1000.0f)
      .Field("Character", &CharacterSpeedSetter::Character)
      .Field("Agent", &CharacterSpeedSetter::Agent)
      .Field("CharacterController", &CharacterSpeedSetter::CharacterController);
});

struct SpeedTarget {
  std::type_index type;
  CharacterSpeedSetter::SpeedApplier apply;
  std::function<bool(host::Component&)> accepts;
};

std::vector<SpeedTarget>& SpeedTargets() {
  static std::vector<SpeedTarget> targets;
  return targets;
}

}  // namespace

void CharacterSpeedSetter::AddSpeedTarget(std::type_index type, SpeedApplier apply,
                                          std::function<bool(host::Component&)> accepts) {
  for (SpeedTarget& t : SpeedTargets())
    if (t.type == type) {
      t.apply = std::move(apply);
      t.accepts = std::move(accepts);
      return;
    }
  SpeedTargets().push_back({type, std::move(apply), std::move(accepts)});
}

bool CharacterSpeedSetter::ApplySpeed(host::Component& target, float speed) {
  for (const SpeedTarget& t : SpeedTargets())
    if (t.accepts(target)) {
      t.apply(target, speed);
      return true;
    }
  return false;
}

host::Component* CharacterSpeedSetter::FindSpeedTarget(const host::Component* other) const {
  for (const auto& c : GameObject().Components()) {
    if (c.get() == other || c.get() == this) continue;
    for (const SpeedTarget& t : SpeedTargets())
      if (t.accepts(*c)) return c.get();
  }
  return nullptr;
}

void CharacterSpeedSetter::Awake() {
  if (!CharacterController) CharacterController.Reset(GetComponent<crumble::CharacterController>());
  // The movement component and the agent are told apart by the participant's kind: a participant
  // carries one of them.
  if (!Character && !Agent) {
    if (host::Component* target = FindSpeedTarget(nullptr)) {
      if (GetComponent<CharacterControllerAi>())
        Agent.Reset(target);
      else
        Character.Reset(target);
    }
  }
}

void CharacterSpeedSetter::Start() {
  crumble::CharacterController* controller = CharacterController.Get();
  VoxelCharacter* body = controller ? controller->Voxel() : nullptr;
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
  if (body->Data()) VoxelOnOnDataChanged();
}

float CharacterSpeedSetter::CalculatedSpeed() const {
  const crumble::CharacterController* controller = CharacterController.Get();
  const VoxelCharacter* body = controller ? controller->Voxel() : nullptr;
  const VoxelCharacterData* data = body ? body->Data() : nullptr;
  return InitialSpeed + (data ? data->CharacterSize() : 0.0f) * SizeToSpeedFactor;
}

void CharacterSpeedSetter::VoxelOnOnDataChanged() {
  float speed = CalculatedSpeed();
  if (host::Component* c = Character.Get()) ApplySpeed(*c, speed);
  if (host::Component* a = Agent.Get()) ApplySpeed(*a, speed);
}

}  // namespace crumble
