// The handle of one participant, on the root of its object tree. Every other part of the game
// refers to a participant through it and reaches the body through Voxel(). It turns the
// predictor's reports into attack intentions (after a one-second cool-down), performs an attack
// when the animation's impact event arrives, and carries the kill and death entry points: Kill
// starts the body's break-up, Die (called by the break-up when it ends) announces the death and
// deactivates the participant. Two kinds derive from it: CharacterControllerPlayer (the human
// player) and CharacterControllerAi (the opponents); the game tells them apart by kind only.
// Main thread only; the colliders handed to the predictor callbacks and the controller passed with
// OnDeath are owned by their objects: use them within the call, keep a Ref otherwise.
#pragma once

#include <utility>

#include "control/attack_type.h"
#include "host/component.h"
#include "host/event.h"
#include "host/ref.h"

namespace crumble {

class VoxelCharacter;
class CharacterAnimation;
class DestructionHelper;
class CollisionsPredictor;

class CharacterController : public host::Component {
 public:
  /// Attack radius as a multiple of the body's CharacterSize.
  float AttackRadius = 1.5f;
  host::Ref<crumble::VoxelCharacter> VoxelCharacter;
  host::Ref<crumble::CharacterAnimation> CharacterAnimation;
  host::Ref<crumble::DestructionHelper> DestructionHelper;
  host::Ref<crumble::CollisionsPredictor> CollisionsPredictor;

  /// A prediction passed the cool-down; the animation plays the attack.
  host::Event<AttackType> OnAttackIntention;
  /// After every performed attack: its type and whether it hit something.
  host::Event<std::pair<AttackType, bool>> OnAttackPerformed;
  /// In Die, with this controller, before the participant is deactivated.
  host::Event<CharacterController*> OnDeath;

  /// The participant's body (null when the reference is missing).
  crumble::VoxelCharacter* Voxel() const { return VoxelCharacter.Get(); }

  /// Subscribes to the predictor's reports and to the animation's impact event.
  void Start() override;
  /// Starts the body's break-up with debris no smaller than minVoxelSize; ignored by a body that
  /// is already breaking up.
  virtual void Kill(float minVoxelSize);
  /// Raises OnDeath, then deactivates this object (and with it the body).
  virtual void Die();
  virtual void CollisionsPredictorOnPotentialJumpCollision(host::Collider* collider);
  virtual void CollisionsPredictorOnOnPotentialGroundCollision(host::Collider* collider);
  void CollisionsPredictorOnOnPotentialEnemyCollider(host::Collider* collider);

  /// The attack at the animation's impact: breaks voxels or kills bodies not larger than this one
  /// within CharacterSize × AttackRadius. Does nothing once the body is destroyed. Raises
  /// std::invalid_argument for a type other than JUMP or GROUND.
  void PerformAttack(AttackType type);

 protected:
  /// Raises OnAttackIntention(type) unless the last intention is less than a second old.
  void RaiseAttackIntention(AttackType type);

 private:
  float delayBetweenAttacks = 1.0f;
  float lastAttackTime = 0.0f;
};

}  // namespace crumble
