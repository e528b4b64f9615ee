#include "ai/voxel_structure_nav_source.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <tuple>

#include "host/transform.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

namespace {

// Calls run(x, z, bottom, top) for each vertical run of the voxels that forEachVoxel(visit) visits
// (distinct positions), column by column in (x, z) order and upward within a column. Columns are
// bit words over the voxels' box, one bit a voxel, filled in a second visit: no list of the voxels
// is made. A box much larger than the voxels (a sparse structure) is sorted instead.
template <class ForEachVoxel, class Run>
void ForEachVerticalRun(const ForEachVoxel& forEachVoxel, const Run& run) {
  int64_t count = 0;
  Vec3i lo, hi;
  forEachVoxel([&](Vec3i v) {
    lo = count ? Vec3i{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)} : v;
    hi = count ? Vec3i{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)} : v;
    ++count;
  });
  if (count == 0) return;
  int64_t sizeX = int64_t(hi.x) - lo.x + 1, sizeY = int64_t(hi.y) - lo.y + 1, sizeZ = int64_t(hi.z) - lo.z + 1;
  int64_t words = (sizeY + 63) / 64;
  // Compared before multiplying further, so that no product overflows.
  int64_t budget = 4 * count + 4096;
  if (sizeX > budget || sizeZ > budget || sizeX * sizeZ > budget || sizeX * sizeZ * words > budget) {
    std::vector<Vec3i> voxels;
    voxels.reserve(size_t(count));
    forEachVoxel([&](Vec3i v) { voxels.push_back(v); });
    std::sort(voxels.begin(), voxels.end(), [](Vec3i a, Vec3i b) {
      if (a.x != b.x) return a.x < b.x;
      if (a.z != b.z) return a.z < b.z;
      return a.y < b.y;
    });
    for (size_t i = 0; i < voxels.size();) {
      size_t j = i + 1;
      while (j < voxels.size() && voxels[j].x == voxels[i].x && voxels[j].z == voxels[i].z &&
             voxels[j].y == voxels[j - 1].y + 1)
        ++j;
      run(voxels[i].x, voxels[i].z, voxels[i].y, voxels[j - 1].y);
      i = j;
    }
    return;
  }
  std::vector<uint64_t> bits(size_t(sizeX * sizeZ * words), 0);
  forEachVoxel([&](Vec3i v) {
    int64_t column = (int64_t(v.x) - lo.x) * sizeZ + (int64_t(v.z) - lo.z), y = int64_t(v.y) - lo.y;
    bits[size_t(column * words + y / 64)] |= uint64_t(1) << (y % 64);
  });
  for (int64_t column = 0; column < sizeX * sizeZ; ++column) {
    int x = int(lo.x + column / sizeZ), z = int(lo.z + column % sizeZ);
    int64_t start = -1, end = -1;  // the run found so far, [start, end), carried across words
    for (int64_t w = 0; w < words; ++w) {
      uint64_t word = bits[size_t(column * words + w)];
      int at = 0;
      while (at < 64 && (word >> at) != 0) {
        at += std::countr_zero(word >> at);
        int ones = std::countr_one(word >> at);
        int64_t first = w * 64 + at;
        if (first != end) {
          if (start >= 0) run(x, z, int(lo.y + start), int(lo.y + end - 1));
          start = first;
        }
        end = first + ones;
        at += ones;
      }
    }
    if (start >= 0) run(x, z, int(lo.y + start), int(lo.y + end - 1));
  }
}

}  // namespace

VoxelStructureNavSource::VoxelStructureNavSource(VoxelMeshCollider& c) : collider(&c) { Refresh(); }

std::optional<host::NavBounds> VoxelStructureNavSource::MarkChanged() {
  std::vector<Box> before = std::move(boxes);
  // A change mostly keeps the number of boxes: room for as many spares the new list its regrowth.
  boxes.reserve(before.size());
  Refresh();
  // Both lists are in column order, (x, z) then upward: walk them side by side.
  auto key = [](const Box& b) { return std::tie(b.lo.x, b.lo.z, b.lo.y); };
  auto same = [](const Box& a, const Box& b) {
    return a.lo == b.lo && a.hi == b.hi && a.world.min == b.world.min && a.world.max == b.world.max;
  };
  std::optional<host::NavBounds> changed;
  auto grow = [&changed](const host::NavBounds& b) {
    changed = changed ? host::NavBounds{glm::min(changed->min, b.min), glm::max(changed->max, b.max)} : b;
  };
  size_t i = 0, j = 0;
  while (i < before.size() || j < boxes.size()) {
    if (j == boxes.size() || (i < before.size() && key(before[i]) < key(boxes[j]))) {
      grow(before[i++].world);
    } else if (i == before.size() || key(boxes[j]) < key(before[i])) {
      grow(boxes[j++].world);
    } else {
      if (!same(before[i], boxes[j])) {
        grow(before[i].world);
        grow(boxes[j].world);
      }
      ++i;
      ++j;
    }
  }
  return changed;
}

void VoxelStructureNavSource::Refresh() {
  boxes.clear();
  const VoxelMeshCollider* c = collider.Get();
  const VoxelMesh* mesh = c ? c->VoxelMesh() : nullptr;
  if (!mesh) {
    bounds = {};
    return;
  }
  placement = mesh->GetTransform().LocalToWorldMatrix();
  float size = mesh->VoxelSize(), half = size * 0.5f;
  bool any = false;
  auto forEachVoxel = [mesh](const auto& visit) { mesh->ForEachStaticVoxel(visit); };
  ForEachVerticalRun(forEachVoxel, [&](int x, int z, int bottom, int top) {
    Box box;
    box.lo = Vec3(float(x), float(bottom), float(z)) * size - Vec3(half);
    box.hi = Vec3(float(x), float(top), float(z)) * size + Vec3(half);
    box.world = host::NavBounds::Of(TransformAabb(placement, Aabb::FromMinMax(box.lo, box.hi)));
    bounds =
        any ? host::NavBounds{glm::min(bounds.min, box.world.min), glm::max(bounds.max, box.world.max)} : box.world;
    any = true;
    boxes.push_back(box);
  });
  if (!any) bounds = {};
  // A structure that lost much of itself keeps no room for the boxes it had.
  if (boxes.capacity() > 2 * boxes.size() + 16) boxes.shrink_to_fit();
}

void VoxelStructureNavSource::CollectGeometry(const host::NavBounds& region, host::NavGeometry& out) {
  for (const Box& box : boxes)
    if (box.world.Overlaps(region)) out.AddBox(placement, box.lo, box.hi);
}

}  // namespace crumble
