/*
 * Turns predicted collisions into attack intentions and, separately, carries out attacks when the
 * animation reports them. Start wires both sources: the predictor's three events end in
 * RaiseAttackIntention, and the animation's event ends in PerformAttack. The two halves do not
 * call each other, so an intention by itself breaks nothing. The player and AI components are also
 * registered here, with one shared list of fields.
 */
#include "control/character_controller.h"

#include <stdexcept>

#include "character/voxel_character.h"
#include "control/character_animation.h"
#include "control/character_controller_ai.h"
#include "control/character_controller_player.h"
#include "control/collisions_predictor.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/scene_object.h"
#include "host/transform.h"
#include "physics/destruction_helper.h"

namespace crumble {

namespace {
template <class T>
void DescribeController(host::TypeBuilder<T>& type) {
  type.Field("AttackRadius", &CharacterController::AttackRadius, host::Between(0, 100))
      .Field("VoxelCharacter", &CharacterController::VoxelCharacter)
      .Field("CharacterAnimation", &CharacterController::CharacterAnimation)
      .Field("DestructionHelper", &CharacterController::DestructionHelper)
      .Field("CollisionsPredictor", &CharacterController::CollisionsPredictor);
  // A type that declares no DescribeOwnFields still compiles and registers with the common fields
  // alone.
  if constexpr (requires { T::DescribeOwnFields(type); }) T::DescribeOwnFields(type);
}
const bool playerRegistered = host::RegisterComponent<CharacterControllerPlayer>(
    "CharacterControllerPlayer", DescribeController<CharacterControllerPlayer>);
const bool aiRegistered =
    host::RegisterComponent<CharacterControllerAi>("CharacterControllerAi", DescribeController<CharacterControllerAi>);
}  // namespace

void CharacterController::Start() {
  if (crumble::CollisionsPredictor* predictor = CollisionsPredictor.Get()) {
    host::Lifetime life = GetLifetime();
    // The lambda calls a virtual method, so the override in CharacterControllerAi, which also
    // halts the agent, runs for the same event.
    predictor->OnPotentialJumpCollision.Subscribe(
        life, [this](host::Collider* c) { CollisionsPredictorOnPotentialJumpCollision(c); });
    predictor->OnPotentialGroundCollision.Subscribe(
        life, [this](host::Collider* c) { CollisionsPredictorOnOnPotentialGroundCollision(c); });
    predictor->OnPotentialEnemyCollider.Subscribe(
        life, [this](host::Collider* c) { CollisionsPredictorOnOnPotentialEnemyCollider(c); });
  }
  if (crumble::CharacterAnimation* animation = CharacterAnimation.Get())
    animation->OnAttackPerformed.Subscribe(GetLifetime(), [this](AttackType type) { PerformAttack(type); });
}

void CharacterController::Kill(float minVoxelSize) {
  if (crumble::VoxelCharacter* body = Voxel()) body->DestroyCharacter(minVoxelSize);
}

void CharacterController::Die() {
  OnDeath.Raise(this);
  GameObject().SetActive(false);
}

void CharacterController::CollisionsPredictorOnPotentialJumpCollision(host::Collider*) {
  RaiseAttackIntention(AttackType::JUMP);
}

void CharacterController::CollisionsPredictorOnOnPotentialGroundCollision(host::Collider*) {
  RaiseAttackIntention(AttackType::GROUND);
}

void CharacterController::CollisionsPredictorOnOnPotentialEnemyCollider(host::Collider*) {
  RaiseAttackIntention(AttackType::JUMP);
}

void CharacterController::RaiseAttackIntention(AttackType type) {
  float now = host::GameTime();
  // All attack types share one timestamp: after a jump intention at 5.0 s, a ground report at 5.4
  // s is dropped and one at 6.0 s passes. A dropped report does not restart the wait. Because
  // lastAttackTime begins at 0, reports are also dropped while GameTime is below 1.
  if (now - lastAttackTime < delayBetweenAttacks) return;
  OnAttackIntention.Raise(type);
  lastAttackTime = now;
}

void CharacterController::PerformAttack(AttackType type) {
  crumble::VoxelCharacter* body = Voxel();
  if (!body || body->IsDestroyed() || !body->Data()) return;
  if (type != AttackType::JUMP && type != AttackType::GROUND) throw std::invalid_argument("Unknown attack type");
  // A CharacterSize of 2 with the default AttackRadius of 1.5 gives a radius of 3.
  float radius = body->Data()->CharacterSize() * AttackRadius;
  bool hit = false;
  // Without a helper the attack still counts as performed and is reported as a miss.
  if (crumble::DestructionHelper* helper = DestructionHelper.Get())
    hit = helper->DestroyInRadius(body->GetTransform().Position(), body->CurrentVoxelSize(), radius,
                                  type == AttackType::JUMP);
  OnAttackPerformed.Raise({type, hit});
}

}  // namespace crumble
