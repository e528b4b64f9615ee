/*
 * Implements the leaf tasks of an opponent's behaviour tree: waiting for the start, checking the
 * own body, publishing speed and radii, finding and judging another participant, and choosing
 * where to walk. Results travel through shared values, so a task that writes one has to run before
 * the tasks that read it. Looked-up components are kept as references and read anew on each
 * update, because their objects can go away in between. The registration at the end ties task
 * names, fields and accepted ranges together.
 */
#include "ai/opponent_tasks.h"

#include <algorithm>
#include <limits>

#include "ai/level_navigation_map.h"
#include "ai/level_navigation_point.h"
#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "control/character_speed_setter.h"
#include "flow/game_level.h"
#include "host/bt/bt_registry.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/random.h"
#include "host/transform.h"

namespace crumble {

using host::bt::Status;

namespace {

// Passes null through, so callers test one pointer for both a missing controller and a missing
// body.
const VoxelCharacter* BodyOf(const CharacterController* controller) {
  return controller ? controller->Voxel() : nullptr;
}

/// The voxel size of a participant's current stage; none before its first stage.
bool VoxelSizeOf(const CharacterController* controller, float& size) {
  const VoxelCharacter* body = BodyOf(controller);
  // On false, size is left as it was, so callers must check the result before comparing.
  if (!body || !body->Data()) return false;
  size = body->Data()->VoxelSize();
  return true;
}

/// The target's controller when the target is set and its object active.
const CharacterController* ActiveTarget(const host::bt::SharedObject& target) {
  // Resolved on each call, so a target deactivated since it was found counts as no target.
  host::SceneObject* object = target.Value().Get();
  if (!object || !object->ActiveInHierarchy()) return nullptr;
  return object->GetComponent<CharacterController>();
}

}  // namespace

// --- WaitForStart ----------------------------------------------------------------------------

void WaitForStart::OnAwake() {
  level.Reset(host::FindObjectOfType<GameLevel>());
  levelFound = level.Get() != nullptr;
}

Status WaitForStart::OnUpdate() {
  // Without a level there is no start to wait for.
  if (!levelFound) return Status::Success;
  const GameLevel* l = level.Get();
  // A level that was found but has since gone ends the wait too, instead of blocking the tree.
  if (!l) return Status::Success;
  return host::GameTime() < l->StartTime() ? Status::Running : Status::Success;
}

// --- Die -------------------------------------------------------------------------------------

Status Die::OnUpdate() {
  // The flag is set even when the lookup finds nothing: a missing controller is not searched for
  // again, and the task keeps failing.
  if (!looked) {
    selfController.Reset(GetComponent<CharacterController>());
    looked = true;
  }
  const VoxelCharacter* body = BodyOf(selfController.Get());
  return body && body->IsDestroyed() ? Status::Success : Status::Failure;
}

// --- UpdateAgentSpeed ------------------------------------------------------------------------

Status UpdateAgentSpeed::OnUpdate() {
  if (!looked) {
    speedSetter.Reset(GetComponent<CharacterSpeedSetter>());
    looked = true;
  }
  const CharacterSpeedSetter* setter = speedSetter.Get();
  // On Failure, Speed keeps the value written last.
  if (!setter) return Status::Failure;
  Speed.SetValue(setter->CalculatedSpeed());
  return Status::Success;
}

// --- UpdateCharacterRadius -------------------------------------------------------------------

Status UpdateCharacterRadius::OnUpdate() {
  if (!looked) {
    controller.Reset(GetComponent<CharacterController>());
    looked = true;
  }
  const VoxelCharacter* body = BodyOf(controller.Get());
  // Without a body or stage data, all three radii keep their former values.
  if (!body || !body->Data()) return Status::Failure;
  float s = body->Data()->CharacterSize();
  Radius.SetValue(s);
  // With the default factors, a character size of 2 gives radii of 2, 6 and 12.
  NearRadius.SetValue(NearRadiusFactor * s);
  LongRadius.SetValue(LongRadiusFactor * s);
  return Status::Success;
}

// --- FindCharacterInRadius -------------------------------------------------------------------

void FindCharacterInRadius::OnStart() {
  // Retried on each start while the reference is empty, unlike the level in OnUpdate, which is
  // searched for once.
  if (!selfController) selfController.Reset(GetComponent<CharacterController>());
}

Status FindCharacterInRadius::OnUpdate() {
  if (!levelLooked) {
    gameLevel.Reset(host::FindObjectOfType<GameLevel>());
    levelLooked = true;
  }
  const GameLevel* level = gameLevel.Get();
  const CharacterController* self = selfController.Get();
  if (!level || !self) return Status::Failure;
  float r = Radius.Value() * Factor;
  // Squared distances are compared, which spares a square root: Radius 6 and Factor 2 give a limit
  // of 144, so a participant exactly 12 away is out of range.
  float limit = r * r;
  float best = std::numeric_limits<float>::max();
  Status status = Status::Failure;
  Vec3 own = self->GetTransform().Position();
  for (const auto& ref : level->Characters()) {
    const CharacterController* other = ref.Get();
    if (!other || other == self || !other->GameObject().ActiveInHierarchy()) continue;
    Vec3 delta = other->GetTransform().Position() - own;
    float d = glm::dot(delta, delta);
    // Result can be written several times in one pass, as nearer participants turn up; the last
    // write is the nearest.
    if (d < limit && d < best) {
      Result.SetValue(host::Ref<host::SceneObject>(&other->GameObject()));
      status = Status::Success;
      best = d;
    }
  }
  return status;
}

// --- CanKillTarget and FearDanger ------------------------------------------------------------

void CanKillTarget::OnStart() {
  if (!selfController) selfController.Reset(GetComponent<CharacterController>());
}

Status CanKillTarget::OnUpdate() {
  const CharacterController* target = ActiveTarget(Target);
  float mine = 0.0f, theirs = 0.0f;
  if (!target || !VoxelSizeOf(selfController.Get(), mine) || !VoxelSizeOf(target, theirs)) return Status::Failure;
  // Two sizes of 0.5 fail by default and succeed with the flag set.
  bool can = TryToKillSimilarSizeEnemies ? mine >= theirs : mine > theirs;
  return can ? Status::Success : Status::Failure;
}

void FearDanger::OnStart() {
  if (!selfController) selfController.Reset(GetComponent<CharacterController>());
}

Status FearDanger::OnUpdate() {
  const CharacterController* target = ActiveTarget(Target);
  float mine = 0.0f, theirs = 0.0f;
  if (!target || !VoxelSizeOf(selfController.Get(), mine) || !VoxelSizeOf(target, theirs)) return Status::Failure;
  // The opposite of CanKillTarget without its flag: for a valid target one of the two succeeds.
  // With the flag, equal sizes make both succeed.
  return mine <= theirs ? Status::Success : Status::Failure;
}

// --- IsAngry ---------------------------------------------------------------------------------

void IsAngry::OnStart() {
  // A negative value means not set yet. Both values outlast a restart of the task, so entering it
  // again does not begin a new peace.
  if (peaceTime < 0.0f) {
    Vec2 range = PeaceTimeRange.Value();
    // Ordering the ends lets a reversed range work: (30, 10) still draws between 10 and 30.
    peaceTime = host::Rng().Range(std::min(range.x, range.y), std::max(range.x, range.y));
  }
  if (startTime < 0.0f) startTime = host::GameTime();
}

// Started at 5 s with a peace of 10 s, it fails up to and including 15 s.
Status IsAngry::OnUpdate() { return host::GameTime() > startTime + peaceTime ? Status::Success : Status::Failure; }

// --- CollectVoxels ---------------------------------------------------------------------------

void CollectVoxels::OnStart() { isTargetSeted = false; }

Status CollectVoxels::OnUpdate() {
  // Choosing a destination takes up the whole tick. When none is found the task stays Running too,
  // and tries again on the next update.
  if (!isTargetSeted) {
    isTargetSeted = TrySetTarget();
    return Status::Running;
  }
  // The time limit ends a walk that never arrives: a destination set at 12 s with a limit of 5 s
  // is given up after 17 s.
  bool expired = host::GameTime() > destinationSetTime + maxTimeWithoutChangingDirection.Value();
  return expired || HasArrived() ? Status::Success : Status::Running;
}

void CollectVoxels::OnReset() {
  // These repeat the initial values in the class, so a change there is needed here as well.
  minWanderDistance.SetValue(20.0f);
  maxWanderDistance.SetValue(20.0f);
  wanderRate.SetValue(2.0f);
  targetRetries.SetValue(1);
}

// A navigation point goes first when one is due; otherwise up to targetRetries wander positions
// are tried. False means that no destination was set.
bool CollectVoxels::TrySetTarget() {
  float now = host::GameTime();
  LevelNavigationMap* map = LevelNavigationMap::Instance();
  // "Never" is a flag of its own: a point destination set at game time 0 counts as set.
  bool pointDue = !exactDestinationSet || now > exactDestinationSetTime + ExactDestinationFrequency;
  // The point timer restarts only when a point is picked: with no map or an empty one, a point
  // stays due and wandering fills the time.
  if (pointDue && map && !map->Points().empty()) {
    const auto& points = map->Points();
    // Every registered point can be drawn, the last one too.
    LevelNavigationPoint* point = points[size_t(host::Rng().Index(int(points.size())))];
    exactDestinationSetTime = now;
    exactDestinationSet = true;
    SetDestinationStep(point->GetTransform().Position());
    return true;
  }
  host::Transform& self = Owner().GetTransform();
  Vec3 forward = self.Forward();
  Vec3 heading = forward;
  for (int attempt = 0; attempt < targetRetries.Value(); ++attempt) {
    // Offsets add up over the attempts, so a retry starts from the last heading and not from
    // forward. At a rate of 2 an offset can outweigh a forward of length 1, so even a turn back is
    // possible.
    heading += host::Rng().InsideUnitSphere() * wanderRate.Value();
    float length = glm::length(heading);
    // A heading close to zero has no usable direction, and dividing by its length would blow up;
    // forward stands in.
    Vec3 direction = length > 1e-6f ? heading / length : forward;
    // The limits may come in either order; equal ones, as by default, fix the distance at 20.
    float lo = minWanderDistance.Value(), hi = maxWanderDistance.Value();
    Vec3 candidate = self.Position() + direction * host::Rng().Range(std::min(lo, hi), std::max(lo, hi));
    Vec3 onMesh;
    if (SamplePosition(candidate, onMesh)) {
      SetDestinationStep(candidate);
      return true;
    }
  }
  return false;
}

void CollectVoxels::SetDestinationStep(Vec3 target) {
  // Stamped for points and wandering alike, so both kinds of destination expire by the same limit.
  destinationSetTime = host::GameTime();
  SetDestination(target);
}

// --- Registration ----------------------------------------------------------------------------

namespace {
// Radii, distances and times beyond these are no level's.
constexpr double kFar = 1e4;
// As a time in seconds, this is about 11.6 days.
constexpr double kLong = 1e6;
// Runs once during static initialisation; the returned value is there only to initialise the
// constant.
const bool registered = [] {
  using namespace host::bt;
  using host::Above;
  using host::AtLeast;
  using host::Between;
  RegisterTask<WaitForStart>("WaitForStart");
  RegisterTask<Die>("Die");
  RegisterTask<UpdateAgentSpeed>(
      "UpdateAgentSpeed", [](NodeTypeBuilder<UpdateAgentSpeed>& t) { t.Output("Speed", &UpdateAgentSpeed::Speed); });
  RegisterTask<UpdateCharacterRadius>("UpdateCharacterRadius", [](NodeTypeBuilder<UpdateCharacterRadius>& t) {
    // Plain fields are declared as settings, shared values as inputs or outputs depending on
    // whether the task reads or writes them.
    t.Setting("NearRadiusFactor", &UpdateCharacterRadius::NearRadiusFactor, Between(0, 1000))
        .Setting("LongRadiusFactor", &UpdateCharacterRadius::LongRadiusFactor, Between(0, 1000))
        .Output("Radius", &UpdateCharacterRadius::Radius)
        .Output("NearRadius", &UpdateCharacterRadius::NearRadius)
        .Output("LongRadius", &UpdateCharacterRadius::LongRadius);
  });
  RegisterTask<FindCharacterInRadius>("FindCharacterInRadius", [](NodeTypeBuilder<FindCharacterInRadius>& t) {
    t.Setting("Factor", &FindCharacterInRadius::Factor, Between(0, 1000))
        .Input("Radius", &FindCharacterInRadius::Radius, Between(0, kFar))
        .Output("Result", &FindCharacterInRadius::Result);
  });
  RegisterTask<CanKillTarget>("CanKillTarget", [](NodeTypeBuilder<CanKillTarget>& t) {
    t.Input("Target", &CanKillTarget::Target)
        .Setting("TryToKillSimilarSizeEnemies", &CanKillTarget::TryToKillSimilarSizeEnemies);
  });
  RegisterTask<FearDanger>("FearDanger",
                           [](NodeTypeBuilder<FearDanger>& t) { t.Input("Target", &FearDanger::Target); });
  RegisterTask<IsAngry>("IsAngry", [](NodeTypeBuilder<IsAngry>& t) {
    t.Input("PeaceTimeRange", &IsAngry::PeaceTimeRange, Between(0, kLong));
  });
  RegisterTask<CollectVoxels>("CollectVoxels", [](NodeTypeBuilder<CollectVoxels>& t) {
    // Speed and ArriveDistance are inherited from NavMovementTask; the other fields are this
    // task's own.
    t.Input("Speed", &CollectVoxels::Speed, Between(0, host::NavMeshAgent::MaxSpeed))
        .Input("ArriveDistance", &CollectVoxels::ArriveDistance, Between(0, kFar))
        .Setting("ExactDestinationFrequency", &CollectVoxels::ExactDestinationFrequency, Between(0, kLong))
        .Input("minWanderDistance", &CollectVoxels::minWanderDistance, Between(0, kFar))
        .Input("maxWanderDistance", &CollectVoxels::maxWanderDistance, Between(0, kFar))
        .Input("wanderRate", &CollectVoxels::wanderRate, Between(0, 1000))
        .Input("targetRetries", &CollectVoxels::targetRetries, Between(0, 1000))
        .Input("maxTimeWithoutChangingDirection", &CollectVoxels::maxTimeWithoutChangingDirection, Between(0, kLong));
  });
  return true;
}();
}  // namespace

}  // namespace crumble
