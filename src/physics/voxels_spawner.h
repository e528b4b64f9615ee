// VoxelsSpawner, for the developers' voxel test scene: a spray of physics bodies. Spawn() makes
// between SpawnCount.x (inclusive) and SpawnCount.y (exclusive) copies of `Template` one metre from
// the spawner in random directions, each pushed outwards; a click released over the spawner's own
// collider spawns, and a label at the top-left of the screen counts what was spawned.
// Main thread only; the body passed with OnVoxelSpawned is owned by the new copy's object.
#pragma once

#include <cstdint>
#include <memory>

#include "host/component.h"
#include "host/event.h"
#include "host/math.h"

namespace crumble::host {
class ObjectTemplate;
class RigidBody;
}  // namespace crumble::host

namespace crumble {

/// Two integers: a range of counts.
struct SpawnCountRange {
  int32_t x = 0;
  int32_t y = 0;
};

class VoxelsSpawner : public host::Component {
 public:
  /// The physics body to copy.
  std::shared_ptr<host::ObjectTemplate> Template;
  /// The push of each copy, uniform in [x, y]. [Units: N for one physics step]
  Vec2 ForceRange{0.0f};
  /// Copies per spawn: [x, y).
  SpawnCountRange SpawnCount;
  /// Raised with each copy's body.
  host::Event<host::RigidBody*> OnVoxelSpawned;
  /// Copies made so far.
  int Spawned = 0;

  void Spawn();

  void Start() override;
  void Update() override;

 private:
  /// True when the pointer at `screen` points at this object's collider.
  bool PointsAtMe(Vec2 screen) const;
  bool pressedOnMe = false;
};

}  // namespace crumble
