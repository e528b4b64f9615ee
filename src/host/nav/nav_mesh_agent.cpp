/*
 * Ties one object to one Detour crowd agent. Join snaps the object to the mesh, adds it to the
 * crowd and stores its index. While that index is set, PushParameters sends changed settings,
 * FollowCrowd copies the crowd's position and velocity back to the transform, and the path queries
 * read the crowd's own agent record. Leave gives the index up but keeps the destination, so a
 * later Join can ask for it again. A negative crowdIndex means off the crowd, and the methods test
 * for it or need it set beforehand.
 */
#include "host/nav/nav_mesh_agent.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/nav/navigation.h"
#include "host/rotation.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble::host {

namespace {

Navigation& NavigationOf(const Component& c) { return Navigation::Of(c.GameObject().GetEngine()); }

dtCrowdAgentParams ParamsOf(const NavMeshAgent& agent, float speed, float radius, float height, float acceleration) {
  dtCrowdAgentParams p{};
  p.radius = radius;
  p.height = height;
  p.maxAcceleration = acceleration;
  p.maxSpeed = speed;
  // Both ranges grow with the radius, with a floor of 0.05 so that an agent of radius 0 still sees
  // its neighbours: radius 0.1 gives 1.2 and 3.0, radius 0 gives 0.6 and 1.5.
  p.collisionQueryRange = std::max(radius, 0.05f) * 12.0f;
  p.pathOptimizationRange = std::max(radius, 0.05f) * 30.0f;
  // No separation force: it pushes agents apart across the whole query range, which would keep a
  // chaser from ever reaching its target. Avoidance and the crowd's collision handling keep them
  // from overlapping.
  p.separationWeight = 0.0f;
  p.updateFlags =
      DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  // The crowd holds a bare pointer to the component, so the agent has to leave the crowd before it
  // is destroyed.
  p.userData = const_cast<NavMeshAgent*>(&agent);
  return p;
}

// NaN and both infinities give the fallback, not the nearer limit; std::clamp alone would let NaN
// through.
float Finite(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

}  // namespace

void NavMeshAgent::OnEnable() { NavigationOf(*this).AddAgent(this); }

// Find may return null, and then there is nothing to be removed from.
void NavMeshAgent::OnDisable() {
  if (Navigation* nav = Navigation::Find(GameObject().GetEngine())) nav->RemoveAgent(this);
}

void NavMeshAgent::OnDestroy() {
  if (Navigation* nav = Navigation::Find(GameObject().GetEngine())) nav->RemoveAgent(this);
}

bool NavMeshAgent::Join() {
  Navigation& nav = NavigationOf(*this);
  NavTiledMesh& mesh = nav.Mesh();
  dtCrowd* crowd = nav.Crowd();
  if (!crowd || !mesh.HasMesh()) return false;
  Transform& transform = GetTransform();
  Vec3 onMesh;
  if (!mesh.SamplePosition(transform.Position(), 2.0f * std::max(Height, 0.0f), onMesh)) {
    // Tiles still to come may hold the ground under it: it waits, and its own tile comes next.
    if (mesh.UnbuiltTiles() > 0) {
      // Moves the tile under the object to the front of the build queue, so a later Join finds
      // ground sooner.
      mesh.Hurry(transform.Position());
      return false;
    }
    // Join can fail again and again for a stranded agent; the flag keeps the log to one line.
    if (!warnedOffMesh)
      LogWarning("navigation agent \"" + GameObject().Name() +
                 "\" stands off the navigation mesh (none within twice its height): it stays where it is");
    warnedOffMesh = true;
    return false;
  }
  // Finite gives no negative value, so -1 differs from every setting and the PushParameters call
  // below is sure to send them all.
  pushedSpeed = pushedRadius = pushedHeight = pushedAcceleration = -1.0f;
  // Placeholder values with speed 0; the real settings follow once the crowd has handed out an
  // index.
  dtCrowdAgentParams params = ParamsOf(*this, 0.0f, 0.1f, 0.25f, 1.0f);
  crowdIndex = crowd->addAgent(&onMesh.x, &params);
  if (crowdIndex < 0) return false;
  transform.SetPosition(onMesh);
  lastWrittenPosition = onMesh;
  PushParameters();
  // A destination kept from before is requested again, which needs crowdIndex to be set already.
  // The flag is cleared first, so a refused request leaves no stale destination behind.
  if (hasDestination) {
    hasDestination = false;
    SetDestination(destination);
  }
  return true;
}

void NavMeshAgent::Leave() {
  if (crowdIndex < 0) return;
  if (Navigation* nav = Navigation::Find(GameObject().GetEngine()))
    if (dtCrowd* crowd = nav->Crowd()) crowd->removeAgent(crowdIndex);
  // Cleared even when the navigation is gone; the crowd may give the same slot to another agent.
  crowdIndex = -1;
  velocity = Vec3(0.0f);
}

void NavMeshAgent::PushParameters() {
  if (crowdIndex < 0) return;
  // Loaded values are checked; values that code writes at run time are kept in range here.
  float speed = IsStopped ? 0.0f : Finite(Speed, 0.0f, MaxSpeed, 0.0f);
  float radius = Finite(Radius, 0.0f, Navigation::MaxAgentRadius, 0.1f);
  float height = Finite(Height, 0.01f, MaxHeight, 0.25f);
  float acceleration = Finite(Acceleration, 0.0f, MaxAcceleration, 8.0f);
  // Exact comparison is enough because the pushed values are copies of these. Finite has removed
  // NaN, which would compare unequal on each call.
  if (speed == pushedSpeed && radius == pushedRadius && height == pushedHeight && acceleration == pushedAcceleration)
    return;
  dtCrowdAgentParams params = ParamsOf(*this, speed, radius, height, acceleration);
  NavigationOf(*this).Crowd()->updateAgentParameters(crowdIndex, &params);
  pushedSpeed = speed;
  pushedRadius = radius;
  pushedHeight = height;
  pushedAcceleration = acceleration;
}

void NavMeshAgent::FollowCrowd(float seconds) {
  const dtCrowdAgent* agent = NavigationOf(*this).Crowd()->getAgent(crowdIndex);
  if (!agent || !agent->active) return;
  Vec3 position(agent->npos[0], agent->npos[1], agent->npos[2]);
  velocity = Vec3(agent->vel[0], agent->vel[1], agent->vel[2]);
  Transform& transform = GetTransform();
  transform.SetPosition(position);
  lastWrittenPosition = position;
  // Only the horizontal part turns the object, so slopes don't tilt it. Below about 0.0001 world/s
  // the direction is noise and the rotation is kept. One call turns by AngularSpeed * seconds: 360
  // over 0.02 s is 7.2 degrees.
  Vec3 flat(velocity.x, 0.0f, velocity.z);
  if (UpdateRotation && glm::dot(flat, flat) > 1e-8f)
    transform.SetRotation(RotateTowards(transform.Rotation(), LookRotation(flat), AngularSpeed * seconds));
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  if (!IsActiveAndEnabled()) return false;
  Navigation& nav = NavigationOf(*this);
  NavTiledMesh& mesh = nav.Mesh();
  dtCrowd* crowd = nav.Crowd();
  if (!crowd || crowdIndex < 0 || !mesh.HasMesh()) return false;
  // Half the edge of the search box, at least 0.5: Height 0.25 gives 0.5, Height 2 gives 4.
  float reach = std::max(2.0f * Height, 0.5f);
  float extents[3] = {reach, reach, reach};
  dtPolyRef ref = 0;
  float nearest[3];
  // The search also succeeds when it finds no polygon, and then leaves ref at 0.
  if (dtStatusFailed(mesh.Query()->findNearestPoly(&target.x, extents, &mesh.Filter(), &ref, nearest)) || ref == 0)
    return false;
  // Nothing in the agent changes until the crowd has accepted the request.
  if (!crowd->requestMoveTarget(crowdIndex, ref, nearest)) return false;
  IsStopped = false;
  destination = Vec3(nearest[0], nearest[1], nearest[2]);
  hasDestination = true;
  return true;
}

void NavMeshAgent::ResetPath() {
  // Cleared even off the crowd, so that the next Join doesn't resume the old path.
  hasDestination = false;
  if (crowdIndex < 0) return;
  if (dtCrowd* crowd = NavigationOf(*this).Crowd()) crowd->resetMoveTarget(crowdIndex);
}

bool NavMeshAgent::PathPending() const {
  if (crowdIndex < 0 || !hasDestination) return false;
  Navigation* nav = Navigation::Find(GameObject().GetEngine());
  const dtCrowdAgent* agent = nav && nav->Crowd() ? nav->Crowd()->getAgent(crowdIndex) : nullptr;
  if (!agent) return false;
  return agent->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         agent->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         agent->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Adds up the legs from the agent through its known corners to the corridor's target. With corners
// 3 and 7 units ahead on a line and the target at 10, that is 3 + 4 + 3 = 10. A failed request
// counts as unknown, so HasArrived stays false for it.
float NavMeshAgent::RemainingDistance() const {
  if (!hasDestination) return 0.0f;
  constexpr float unknown = std::numeric_limits<float>::infinity();
  if (crowdIndex < 0 || PathPending()) return unknown;
  const dtCrowdAgent* agent = NavigationOf(*this).Crowd()->getAgent(crowdIndex);
  if (!agent || agent->targetState != DT_CROWDAGENT_TARGET_VALID) return unknown;
  Vec3 at(agent->npos[0], agent->npos[1], agent->npos[2]);
  float total = 0.0f;
  for (int i = 0; i < agent->ncorners; ++i) {
    const float* c = &agent->cornerVerts[ptrdiff_t(3) * i];
    Vec3 corner(c[0], c[1], c[2]);
    total += glm::distance(at, corner);
    at = corner;
  }
  // Past the corners seen so far the rest of the path is at least the straight line.
  const float* end = agent->corridor.getTarget();
  total += glm::distance(at, Vec3(end[0], end[1], end[2]));
  return total;
}

// Without a destination the distance is 0, so an enabled agent on the crowd counts as arrived.
bool NavMeshAgent::HasArrived(float arriveDistance) const {
  return !PathPending() && IsActiveAndEnabled() && crowdIndex >= 0 && RemainingDistance() <= arriveDistance;
}

bool NavMeshAgent::SamplePosition(Vec3 position, Vec3& result) const {
  return NavigationOf(*this).SamplePosition(position, 2.0f * std::max(Height, 0.0f), result);
}

// Gives just the next few corners the crowd has worked out, not the whole path; empty when off the
// crowd.
void NavMeshAgent::PathCorners(std::vector<Vec3>& corners) const {
  corners.clear();
  if (crowdIndex < 0) return;
  const dtCrowdAgent* agent = NavigationOf(*this).Crowd()->getAgent(crowdIndex);
  if (!agent) return;
  for (int i = 0; i < agent->ncorners; ++i) {
    const float* c = &agent->cornerVerts[ptrdiff_t(3) * i];
    corners.emplace_back(c[0], c[1], c[2]);
  }
}

namespace {
// Runs during static initialisation; the bool exists only to trigger the registration.
const bool registered = RegisterComponent<NavMeshAgent>("NavMeshAgent", [](TypeBuilder<NavMeshAgent>& type) {
  type.Field("Speed", &NavMeshAgent::Speed, Between(0, NavMeshAgent::MaxSpeed))
      .Field("AngularSpeed", &NavMeshAgent::AngularSpeed, Between(0, NavMeshAgent::MaxAngularSpeed))
      .Field("Acceleration", &NavMeshAgent::Acceleration, Between(0, NavMeshAgent::MaxAcceleration))
      .Field("Radius", &NavMeshAgent::Radius, Between(0, Navigation::MaxAgentRadius))
      .Field("Height", &NavMeshAgent::Height, Above(0).AtMost(NavMeshAgent::MaxHeight))
      .Field("IsStopped", &NavMeshAgent::IsStopped)
      .Field("UpdateRotation", &NavMeshAgent::UpdateRotation);
});
}  // namespace

}  // namespace crumble::host
