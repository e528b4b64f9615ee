// The navigation geometry of one voxel structure: its static voxels (neither detached nor deleted)
// as boxes, one per vertical run of voxels, in column order, placed by the structure's object.
// After a change the voxels are read again at once, and the boxes that went or changed give the
// region whose tiles need a rebuild: a bite out of one side of a structure rebuilds the tiles
// there, not every tile the structure covers.
#pragma once

#include <optional>
#include <vector>

#include "host/math.h"
#include "host/nav/nav_geometry.h"
#include "host/ref.h"

namespace crumble {

class VoxelMeshCollider;

class VoxelStructureNavSource : public host::NavGeometrySource {
 public:
  explicit VoxelStructureNavSource(VoxelMeshCollider& collider);

  /// The structure changed: reads its voxels again. Returns the bounds of the boxes that went,
  /// came or changed (world), or nothing when none did.
  std::optional<host::NavBounds> MarkChanged();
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
};

}  // namespace crumble
