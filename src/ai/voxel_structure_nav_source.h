// The navigation geometry of one voxel structure: its static voxels (neither detached nor deleted)
// as boxes, one per vertical run of voxels, placed by the structure's object. After a change the
// voxels are read again at the next collection, that is within a tile build's time, once however
// many changes came before it.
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

  /// The structure changed: its voxels are read again when next collected. Returns the bounds it
  /// covered so far (voxels only go, so they hold what changed).
  host::NavBounds MarkChanged();
  /// Reads the structure's voxels now.
  void Refresh();
  host::NavBounds GeometryBounds() const override { return bounds; }
  void CollectGeometry(const host::NavBounds& region, host::NavGeometry& out) override;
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
  bool changed = false;
};

}  // namespace crumble
