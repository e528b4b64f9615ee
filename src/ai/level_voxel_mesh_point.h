// A navigation point bound to a destructible structure: registered from its first frame until more
// than UnregisterTreshold of the structure's voxels have been detached; it never comes back.
#pragma once

#include "ai/level_navigation_point.h"
#include "host/ref.h"

namespace crumble {

class VoxelMeshCollider;

class LevelVoxelMeshPoint : public LevelNavigationPoint {
 public:
  /// The structure this point stands for; the collider on the same object when not authored.
  host::Ref<VoxelMeshCollider> Target;
  /// Fraction of the structure's voxels that must be detached before the point withdraws.
  /// [Limit: 0..1]
  float UnregisterTreshold = 0.9f;

  void Start() override;

 private:
  void TargetOnUpdated();
};

}  // namespace crumble
