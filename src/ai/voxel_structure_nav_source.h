// The navigation geometry of one voxel structure: its static voxels (neither detached nor deleted)
// as boxes, one per vertical run of voxels, placed by the structure's object.
#pragma once

#include <vector>

#include "host/math.h"
#include "host/nav/nav_geometry.h"
#include "host/ref.h"

namespace crumble {

class VoxelMeshCollider;

class VoxelStructureNavSource : public host::NavGeometrySource {
 public:
  explicit VoxelStructureNavSource(VoxelMeshCollider& collider);

  /// Reads the structure's voxels again; returns the bounds it covered before.
  host::NavBounds Refresh();
  host::NavBounds GeometryBounds() const override { return bounds; }
  void CollectGeometry(const host::NavBounds& region, host::NavGeometry& out) const override;
  int BoxCount() const { return int(boxes.size()); }

 private:
  struct Box {
    Vec3 lo, hi;  // the mesh's space
    host::NavBounds world;
  };
  host::Ref<VoxelMeshCollider> collider;
  Mat4 placement{1.0f};
  std::vector<Box> boxes;
  host::NavBounds bounds;
};

}  // namespace crumble
