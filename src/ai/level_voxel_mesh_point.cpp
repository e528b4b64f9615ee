/*
 * Ties a navigation point to the damage of a voxel structure: Start subscribes to the collider's
 * updates and registers the point, and each update weighs the detached share against the
 * threshold.
 */
#include "ai/level_voxel_mesh_point.h"

#include "host/component_registry.h"
#include "physics/voxel_mesh_collider.h"

namespace crumble {

void LevelVoxelMeshPoint::Start() {
  if (!Target) Target.Reset(GetComponent<VoxelMeshCollider>());
  if (VoxelMeshCollider* target = Target.Get())
    target->OnUpdated.Subscribe(GetLifetime(), [this] { TargetOnUpdated(); });
  Register();
}

void LevelVoxelMeshPoint::TargetOnUpdated() {
  const VoxelMeshCollider* target = Target.Get();
  if (!target) return;
  // 0 / 0 is not a number and compares false: a structure without voxels keeps its point.
  float ratio = float(target->DetachedVoxelsCount()) / float(target->InitialVoxelsCount());
  // Strictly greater: of 100 voxels at the default 0.9, 90 detached keep the point and 91 remove
  // it.
  if (ratio > UnregisterTreshold) Unregister();
}

namespace {
const bool registered = host::RegisterComponent<LevelVoxelMeshPoint>("LevelVoxelMeshPoint", [](auto& type) {
  type.Field("Target", &LevelVoxelMeshPoint::Target)
      .Field("UnregisterTreshold", &LevelVoxelMeshPoint::UnregisterTreshold, host::Between(0, 1));
});
}  // namespace

}  // namespace crumble
