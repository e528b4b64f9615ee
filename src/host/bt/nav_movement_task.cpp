/*
 * Steers the tree's owner through its navigation agent and registers the movement tasks under the
 * names a tree uses. OnAwake looks the agent up once; Chase and Flee then pass it their speed on
 * starting, and on each update check the distance to the target and renew the path when it is due.
 * Wait uses no agent, just game time.
 */
#include "host/bt/nav_movement_task.h"

#include <cmath>

#include "host/bt/bt_registry.h"
#include "host/clock.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/transform.h"

namespace crumble::host::bt {

namespace {
/// The target's object when it is set and active, else null.
SceneObject* ActiveTarget(const SharedObject& target) {
  SceneObject* object = target.Value().Get();
  return object && object->ActiveInHierarchy() ? object : nullptr;
}
constexpr float kReplanSeconds = 0.25f;
}  // namespace

void NavMovementTask::OnAwake() {
  agent = GetComponent<NavMeshAgent>();
  agentLife = agent ? agent->GetLifetime() : Lifetime{};
}

// An expired lifetime reads as no agent, so callers must ask here each time instead of using the
// stored pointer.
NavMeshAgent* NavMovementTask::Agent() const { return agent && !agentLife.expired() ? agent : nullptr; }

void NavMovementTask::OnStart() {
  if (NavMeshAgent* a = Agent()) {
    a->Speed = Speed.Value();
    a->IsStopped = false;
  }
}

bool NavMovementTask::SetDestination(Vec3 target) {
  NavMeshAgent* a = Agent();
  if (!a || !a->IsActiveAndEnabled()) return false;
  a->Speed = Speed.Value();
  return a->SetDestination(target);
}

bool NavMovementTask::HasArrived() const {
  NavMeshAgent* a = Agent();
  return a && a->HasArrived(ArriveDistance.Value());
}

bool NavMovementTask::SamplePosition(Vec3 position, Vec3& result) const {
  NavMeshAgent* a = Agent();
  return a && a->SamplePosition(position, result);
}

Status Chase::OnUpdate() {
  SceneObject* target = ActiveTarget(Target);
  if (!target || !Agent()) return Status::Failure;
  Vec3 at = target->GetTransform().Position();
  Vec3 self = Owner().GetTransform().Position();
  // Height is ignored: a target straight overhead counts as reached.
  if (glm::distance(Vec3(at.x, 0.0f, at.z), Vec3(self.x, 0.0f, self.z)) <= ArriveDistance.Value())
    return Status::Success;
  float now = GameTime();
  // A path is due at first (-1), after 0.25 s, or once the target is over 0.5 from where the last
  // path led; at 4 units/s that comes just after 0.125 s.
  if (lastSetTime < 0.0f || now - lastSetTime >= kReplanSeconds || glm::distance(at, lastTarget) > 0.5f) {
    if (!SetDestination(at)) return Status::Failure;
    lastTarget = at;
    lastSetTime = now;
  }
  return Status::Running;
}

void Flee::OnStart() {
  NavMovementTask::OnStart();
  // Without this, a run begun within 0.25 s of the last one's search could skip choosing its own
  // destination.
  lastSetTime = -1.0f;
}

Status Flee::OnUpdate() {
  SceneObject* target = ActiveTarget(Target);
  if (!target || !Agent()) return Status::Failure;
  Vec3 self = Owner().GetTransform().Position();
  Vec3 away = self - target->GetTransform().Position();
  away.y = 0.0f;
  float distance = glm::length(away);
  if (distance >= FleeDistance.Value()) return Status::Success;
  float now = GameTime();
  if (lastSetTime >= 0.0f && now - lastSetTime < kReplanSeconds && !HasArrived()) return Status::Running;
  Vec3 heading = distance > 1e-4f ? away / distance : Owner().GetTransform().Forward();
  // Straight away first, then ever wider turns, until a point on the mesh is found.
  static const float turns[] = {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f};
  for (float degrees : turns) {
    // Turns the heading about y: (0, 0, 1) at 90 degrees gives (-1, 0, 0).
    float r = glm::radians(degrees);
    Vec3 dir(heading.x * std::cos(r) - heading.z * std::sin(r), 0.0f,
             heading.x * std::sin(r) + heading.z * std::cos(r));
    Vec3 onMesh;
    if (SamplePosition(self + dir * LookAhead.Value(), onMesh) && SetDestination(onMesh)) {
      lastSetTime = now;
      return Status::Running;
    }
  }
  // Stamped even though no point was found, so that the next search waits 0.25 s unless the agent
  // counts as arrived.
  lastSetTime = now;
  return Status::Running;
}

void Wait::OnStart() { startTime = GameTime(); }

// Game time follows the time scale, so a scale of 0 holds the wait.
Status Wait::OnUpdate() { return GameTime() - startTime >= Seconds.Value() ? Status::Success : Status::Running; }

namespace {
const bool registered = [] {
  constexpr double kFar = 1e4;
  const Limit speed = Between(0, NavMeshAgent::MaxSpeed);
  // The lambda may capture speed by reference because RegisterTask runs it before returning.
  RegisterTask<Chase>("Chase", [&](NodeTypeBuilder<Chase>& t) {
    t.Input("Target", &Chase::Target)
        .Input("Speed", &Chase::Speed, speed)
        .Input("ArriveDistance", &Chase::ArriveDistance, Between(0, kFar));
  });
  RegisterTask<Flee>("Flee", [&](NodeTypeBuilder<Flee>& t) {
    t.Input("Target", &Flee::Target)
        .Input("Speed", &Flee::Speed, speed)
        .Input("ArriveDistance", &Flee::ArriveDistance, Between(0, kFar))
        .Input("FleeDistance", &Flee::FleeDistance, Between(0, kFar))
        .Input("LookAhead", &Flee::LookAhead, Above(0).AtMost(kFar));
  });
  RegisterTask<Wait>("Wait", [](NodeTypeBuilder<Wait>& t) { t.Input("Seconds", &Wait::Seconds, Between(0, 1e6)); });
  return true;
}();
}  // namespace

}  // namespace crumble::host::bt
