#include "control/character_controller_ai.h"

#include <bit>
#include <cstdint>

#include "character/voxel_character.h"
#include "control/character_animation.h"
#include "control/collisions_predictor.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/rotation.h"
#include "host/transform.h"
#include "physics/destruction_helper.h"

namespace crumble {

namespace {
// The smallest squared speed that turns the body: the float whose bit pattern is the integer 10.
const float kTurnThreshold = std::bit_cast<float>(uint32_t(10));
}  // namespace

void CharacterControllerAi::Start() {
  CharacterController::Start();
  if (!Agent) Agent.Reset(GetComponent<host::NavMeshAgent>());
  OnAttackPerformed.Subscribe(GetLifetime(),
                              [this](std::pair<AttackType, bool> attack) { lastAttackMissed = !attack.second; });
  if (crumble::VoxelCharacter* body = Voxel()) {
    body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
    if (body->Data()) VoxelOnOnDataChanged();
  }
  if (host::NavMeshAgent* agent = Agent.Get()) {
    agent->UpdateRotation = false;
    agent->IsStopped = false;
  }
}

void CharacterControllerAi::SetAgentState(bool agentState) {
  if (host::NavMeshAgent* agent = Agent.Get()) agent->IsStopped = !agentState;
}

void CharacterControllerAi::VoxelOnOnDataChanged() {
  host::NavMeshAgent* agent = Agent.Get();
  crumble::VoxelCharacter* body = Voxel();
  if (agent && body && body->Data()) agent->Radius = body->Data()->CharacterSize() * 0.5f;
}

void CharacterControllerAi::HaltAgent() {
  // Voxels the predictor sees but the attack cannot reach would hold the opponent for ever: after
  // an attack that broke nothing it walks on, and halts again once an attack hits.
  if (lastAttackMissed) return;
  blockNavigationUntilTime = host::GameTime() + AttackStopDuration;
  if (host::NavMeshAgent* agent = Agent.Get()) agent->IsStopped = true;
}

void CharacterControllerAi::CollisionsPredictorOnPotentialJumpCollision(host::Collider* collider) {
  CharacterController::CollisionsPredictorOnPotentialJumpCollision(collider);
  HaltAgent();
}

void CharacterControllerAi::CollisionsPredictorOnOnPotentialGroundCollision(host::Collider* collider) {
  CharacterController::CollisionsPredictorOnOnPotentialGroundCollision(collider);
  HaltAgent();
}

void CharacterControllerAi::Update() {
  host::NavMeshAgent* agent = Agent.Get();
  if (!agent) return;
  Vec3 v = agent->Velocity();
  if (glm::dot(v, v) >= kTurnThreshold) {
    host::Transform& transform = GetTransform();
    Quat target = host::LookRotation(Vec3(v.x, 0.0f, v.z));
    transform.SetRotation(host::RotateTowards(transform.Rotation(), target, host::DeltaTime() * agent->AngularSpeed));
  }
  crumble::VoxelCharacter* body = Voxel();
  if ((body && body->IsDestroyed()) || !agent->IsStopped) return;
  // Releases any stop once the halt time has passed, whoever set it.
  if (host::GameTime() > blockNavigationUntilTime) agent->IsStopped = false;
}

void CharacterControllerAi::DescribeOwnFields(host::TypeBuilder<CharacterControllerAi>& type) {
  type.Field("AttackStopDuration", &CharacterControllerAi::AttackStopDuration, host::Between(0, 3600))
      .Field("Agent", &CharacterControllerAi::Agent);
}

}  // namespace crumble
