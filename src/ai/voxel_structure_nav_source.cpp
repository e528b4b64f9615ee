#include "ai/voxel_structure_nav_source.h"

#include <algorithm>

#include "host/transform.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

VoxelStructureNavSource::VoxelStructureNavSource(VoxelMeshCollider& c) : collider(&c) { Refresh(); }

host::NavBounds VoxelStructureNavSource::MarkChanged() {
  changed = true;
  return bounds;
}

void VoxelStructureNavSource::Refresh() {
  changed = false;
  boxes.clear();
  const VoxelMeshCollider* c = collider.Get();
  const VoxelMesh* mesh = c ? c->VoxelMesh() : nullptr;
  if (!mesh) {
    bounds = {};
    return;
  }
  std::vector<Vec3i> voxels;
  mesh->GetStaticVoxels(voxels);
  // Columns: sort by (x, z, y) and join vertical runs.
  std::sort(voxels.begin(), voxels.end(), [](Vec3i a, Vec3i b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.z != b.z) return a.z < b.z;
    return a.y < b.y;
  });
  placement = mesh->GetTransform().LocalToWorldMatrix();
  float size = mesh->VoxelSize(), half = size * 0.5f;
  bool any = false;
  for (size_t i = 0; i < voxels.size();) {
    size_t j = i + 1;
    while (j < voxels.size() && voxels[j].x == voxels[i].x && voxels[j].z == voxels[i].z &&
           voxels[j].y == voxels[j - 1].y + 1)
      ++j;
    Box box;
    box.lo = Vec3(voxels[i].x, voxels[i].y, voxels[i].z) * size - Vec3(half);
    box.hi = Vec3(voxels[i].x, voxels[j - 1].y, voxels[i].z) * size + Vec3(half);
    box.world = host::NavBounds::Of(TransformAabb(placement, Aabb::FromMinMax(box.lo, box.hi)));
    bounds =
        any ? host::NavBounds{glm::min(bounds.min, box.world.min), glm::max(bounds.max, box.world.max)} : box.world;
    any = true;
    boxes.push_back(box);
    i = j;
  }
  if (!any) bounds = {};
}

void VoxelStructureNavSource::CollectGeometry(const host::NavBounds& region, host::NavGeometry& out) {
  if (changed) Refresh();
  for (const Box& box : boxes)
    if (box.world.Overlaps(region)) out.AddBox(placement, box.lo, box.hi);
}

}  // namespace crumble
