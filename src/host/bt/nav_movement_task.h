// The base of tasks that walk the tree's owner with its navigation agent (taken from the owner
// when the tree wakes), and the runtime's own movement tasks built on it:
//   Chase  Target, Speed, ArriveDistance          walk to a target object; Success within reach
//   Flee   Target, Speed, FleeDistance, LookAhead walk away from it; Success once far enough
//   Wait   Seconds                                 Running for that long, then Success
// A missing or inactive target, or an owner without an agent, is a Failure.
#pragma once

#include "host/bt/blackboard.h"
#include "host/bt/bt_node.h"
#include "host/math.h"

namespace crumble::host {
class NavMeshAgent;
}

namespace crumble::host::bt {

class NavMovementTask : public Task {
 public:
  /// Agent speed while the task moves. [Units: world/s]
  SharedFloat Speed{1.0f};
  /// Remaining path at which the agent counts as arrived. [Units: world]
  SharedFloat ArriveDistance{0.2f};

  void OnAwake() override;
  /// The base's start: the agent moves at Speed and is no longer stopped.
  void OnStart() override;

 protected:
  NavMeshAgent* Agent() const;
  /// Sets the agent's speed to Speed and asks for a path; false when the agent refuses.
  bool SetDestination(Vec3 target);
  bool HasArrived() const;
  /// A navigation mesh point within twice the agent's height of `position`.
  bool SamplePosition(Vec3 position, Vec3& result) const;

 private:
  NavMeshAgent* agent = nullptr;
  Lifetime agentLife;
};

class Chase : public NavMovementTask {
 public:
  SharedObject Target;
  Status OnUpdate() override;

 private:
  Vec3 lastTarget{0.0f};
  float lastSetTime = -1.0f;
};

class Flee : public NavMovementTask {
 public:
  SharedObject Target;
  /// Success once this far from the target. [Units: world]
  SharedFloat FleeDistance{3.0f};
  /// How far ahead each flight destination lies. [Units: world]
  SharedFloat LookAhead{1.5f};
  void OnStart() override;
  Status OnUpdate() override;

 private:
  float lastSetTime = -1.0f;
};

class Wait : public Task {
 public:
  /// [Units: s]
  SharedFloat Seconds{1.0f};
  void OnStart() override;
  Status OnUpdate() override;

 private:
  float startTime = 0.0f;
};

}  // namespace crumble::host::bt
