/*
 * Carries an attack from intention to impact through the animator, and drives the walking blend
 * from the participant's movement. An intention only sets a trigger; OnAttackPerformed is raised
 * later, when the animation calls AttackAnimationEvent. Update first applies the countdown hold,
 * and only past it samples the position and moves the blend.
 */
#include "control/character_animation.h"

#include <algorithm>
#include <cmath>

#include "control/character_controller.h"
#include "flow/game_level.h"
#include "host/animator.h"
#include "host/animator_bindings.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/transform.h"

namespace crumble {

namespace {
const bool attackTypeRegistered =
    host::RegisterEnum<AttackType>({{"JUMP", AttackType::JUMP}, {"GROUND", AttackType::GROUND}});
const bool registered = host::RegisterComponent<CharacterAnimation>("CharacterAnimation", [](auto& type) {
  type.Field("JumpAttackTriggerParameter", &CharacterAnimation::JumpAttackTriggerParameter)
      .Field("GroundAttackTriggerParameter", &CharacterAnimation::GroundAttackTriggerParameter)
      .Field("SpeedParameter", &CharacterAnimation::SpeedParameter)
      .Field("CharacterController", &CharacterAnimation::CharacterController)
      .Field("Animator", &CharacterAnimation::Animator);
});
const bool eventRegistered = host::RegisterAnimationEvent<CharacterAnimation, AttackType>(
    "AttackAnimationEvent", &CharacterAnimation::AttackAnimationEvent);

// The smallest positive float whose bit pattern is the integer 10: any real movement is above it.
constexpr float MovedThreshold = 1.4e-44f;
}  // namespace

void CharacterAnimation::AttackAnimationEvent(AttackType type) { OnAttackPerformed.Raise(type); }

void CharacterAnimation::Start() {
  // Without a level the reference stays null, and Update runs the blend with no countdown hold.
  level.Reset(GameObject().GetEngine().FindObjectOfType<GameLevel>());
  if (crumble::CharacterController* controller = CharacterController.Get())
    controller->OnAttackIntention.Subscribe(GetLifetime(),
                                            [this](AttackType type) { CharacterControllerOnOnAttackIntention(type); });
}

void CharacterAnimation::CharacterControllerOnOnAttackIntention(AttackType type) {
  // With no animator the intention ends here, and no impact follows from it.
  host::Animator* animator = Animator.Get();
  if (!animator) return;
  if (type == AttackType::GROUND)
    animator->SetTrigger(GroundAttackTriggerParameter.ParameterHash());
  else if (type == AttackType::JUMP)
    animator->SetTrigger(JumpAttackTriggerParameter.ParameterHash());
}

void CharacterAnimation::Update() {
  host::Animator* animator = Animator.Get();
  if (GameLevel* running = level.Get()) {
    if (host::GameTime() < running->StartTime()) {
      if (animator) animator->SetEnabled(false);
      // Leaves before lastPos is stored, so movement during the countdown is not sampled.
      return;
    }
    if (animator && !animator->Enabled()) animator->SetEnabled(true);
  }
  crumble::CharacterController* controller = CharacterController.Get();
  if (!controller) return;
  Vec3 position = controller->GetTransform().Position();
  // A last position within 0.00001 of the world origin counts as no sample yet. Without this the
  // first frame would read the distance from the origin as a step and start the walking blend.
  bool first = glm::dot(lastPos, lastPos) < 1e-10f;
  Vec3 delta = first ? Vec3(0.0f) : position - lastPos;
  float target = glm::dot(delta, delta) > MovedThreshold ? 1.0f : 0.0f;
  float step = host::DeltaTime();
  // Moves linearly by one unit per second, so a full change takes a second. The min and max stop
  // it at the target: from 0.95 with a step of 0.1 it ends at 1, not 1.05.
  speedParameter =
      speedParameter < target ? std::min(target, speedParameter + step) : std::max(target, speedParameter - step);
  if (animator) animator->SetFloat(SpeedParameter.ParameterHash(), speedParameter);
  lastPos = position;
}

}  // namespace crumble
