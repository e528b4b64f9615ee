// Which voxel of which mesh a voxel box stands for, and which collider builder took the box from
// the pool. A value: always copied whole.
// Both references are weak (Ref): they read as null once the mesh or the builder is destroyed.
#pragma once

#include "host/math.h"
#include "host/ref.h"

namespace crumble {

class VoxelMesh;
class VoxelMeshCollider;

struct VoxelColliderMetadata {
  /// The mesh that owns the voxel.
  host::Ref<crumble::VoxelMesh> VoxelMesh;
  /// The voxel's coordinate in that mesh.
  Vec3i VoxelPosition{0, 0, 0};
  /// The collider builder that took the box from the pool and tracks it.
  host::Ref<crumble::VoxelMeshCollider> ParentVoxelMeshCollider;
};

}  // namespace crumble
