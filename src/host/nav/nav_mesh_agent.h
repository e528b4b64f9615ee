// A navigation agent: a crowd agent on the level's navigation mesh that moves its object (the
// height comes from the mesh) toward a destination, steering around the other agents. Settings are
// plain members read every frame, so anything may set them at any time.
//
// An agent whose object stands off the mesh when it joins is put on the nearest mesh point within
// twice its height; with none that near it stays where it is and tries again each frame (once no
// tile is left to build, one warning names the object). While tiles are still being built, its
// own tile is built next. Moving the object from elsewhere teleports the agent.
#pragma once

#include <vector>

#include "host/component.h"
#include "host/math.h"

namespace crumble::host {

class NavMeshAgent : public Component {
 public:
  static constexpr float MaxSpeed = 1000.0f;
  static constexpr float MaxAngularSpeed = 100000.0f;
  static constexpr float MaxAcceleration = 10000.0f;
  static constexpr float MaxHeight = 1000.0f;

  /// Top speed. [Units: world/s] [Limit: 0..MaxSpeed]
  float Speed = 1.0f;
  /// How fast the agent turns its object when UpdateRotation is on. [Units: degrees/s]
  /// [Limit: 0..MaxAngularSpeed]
  float AngularSpeed = 360.0f;
  /// [Units: world/s²] [Limit: 0..MaxAcceleration]
  float Acceleration = 8.0f;
  /// Kept from other agents and used for avoidance. [Units: world] [Limit: 0..Navigation::MaxAgentRadius]
  float Radius = 0.1f;
  /// [Units: world] [Limit: > 0 and <= MaxHeight]
  float Height = 0.25f;
  /// A stopped agent keeps its path but does not move along it.
  bool IsStopped = false;
  /// Whether the agent turns its object to face where it moves.
  bool UpdateRotation = true;

  /// Velocity after the last crowd update. [Units: world/s]
  Vec3 Velocity() const { return velocity; }
  /// Asks for a path to the mesh point nearest to `target` and clears IsStopped. False (nothing
  /// changes) when the agent is not active and enabled, is not on the mesh, or no mesh point is
  /// near `target`.
  bool SetDestination(Vec3 target);
  /// Forgets the destination; the agent slows down where it is.
  void ResetPath();
  /// The mesh point the agent heads for (its own position without a destination).
  Vec3 Destination() const { return destination; }
  bool HasDestination() const { return hasDestination; }
  /// A path is being computed.
  bool PathPending() const;
  /// Distance left along the path (straight through the path's corners); infinity when the path
  /// is not known, 0 without a destination. [Units: world]
  float RemainingDistance() const;
  /// No path pending, the agent enabled, and at most `arriveDistance` left.
  bool HasArrived(float arriveDistance) const;
  /// The mesh point nearest to `position` within twice Height; false when there is none.
  bool SamplePosition(Vec3 position, Vec3& result) const;
  /// On the crowd (placed on the mesh).
  bool IsOnNavMesh() const { return crowdIndex >= 0; }
  /// The corners of the path ahead, for drawing.
  void PathCorners(std::vector<Vec3>& corners) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Navigation;
  /// Joins the crowd at the object's position (or the nearest mesh point); false when off the mesh.
  bool Join();
  void Leave();
  /// Passes changed settings to the crowd.
  void PushParameters();
  /// Moves the object to where the crowd put the agent.
  void FollowCrowd(float seconds);

  int crowdIndex = -1;
  Vec3 velocity{0.0f};
  Vec3 destination{0.0f};
  bool hasDestination = false;
  bool warnedOffMesh = false;
  Vec3 lastWrittenPosition{0.0f};
  uint64_t lastWrittenVersion = 0;
  // The settings the crowd holds.
  float pushedSpeed = -1.0f, pushedRadius = -1.0f, pushedHeight = -1.0f, pushedAcceleration = -1.0f;
};

}  // namespace crumble::host
