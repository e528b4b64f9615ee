// A computer-controlled opponent's participant. Its navigation agent moves the body where the
// behaviour tree sends it; this controller keeps the agent's radius matched to the body, turns the
// body to face where the agent moves, and halts the agent for AttackStopDuration after every
// predicted ground or jump collision, so that the opponent stands still while it breaks and gathers
// the voxels near it. A predicted enemy does not halt it, nor does a prediction after an attack that
// hit nothing (the voxels it sees are out of the attack's reach: it walks on instead of standing
// there for ever).
#pragma once

#include "control/character_controller.h"
#include "host/ref.h"

namespace crumble {

namespace host {
class NavMeshAgent;
template <class Owner>
class TypeBuilder;
}  // namespace host

class CharacterControllerAi : public CharacterController {
 public:
  /// Seconds the agent is halted after a predicted ground or jump collision. [Units: s] [Limit: 0..3600]
  float AttackStopDuration = 1.0f;
  /// The agent that moves the opponent's root object; the one on the same object when not authored.
  host::Ref<host::NavMeshAgent> Agent;

  /// Lets the agent move (true) or stops it (false). Nothing in the game calls it.
  void SetAgentState(bool agentState);

  void Start() override;
  void Update() override;
  void CollisionsPredictorOnPotentialJumpCollision(host::Collider* collider) override;
  void CollisionsPredictorOnOnPotentialGroundCollision(host::Collider* collider) override;

  /// The authored fields of its own, after those of every controller.
  static void DescribeOwnFields(host::TypeBuilder<CharacterControllerAi>& type);

 private:
  void VoxelOnOnDataChanged();
  void HaltAgent();

  float blockNavigationUntilTime = -1.0f;
  bool lastAttackMissed = false;
};

}  // namespace crumble
