// The island search: which voxels of a mesh lost their support.
//
// Each pass floods the remaining voxels from the asset's lowest layer, one layer per frame, adding
// a support cost along each path (up and down are cheap, sideways is dear and cheaper for durable
// sides). Voxels the flood cannot reach, or reaches only at a cost at or above the asset's
// durability over the voxel size, are reported. Passes repeat until one reports nothing and the
// mesh did not change meanwhile.
#include <utility>

#include "host/collection_pools.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

namespace {

/// The cost of a voxel no path reaches.
constexpr float UnreachedCost = 100000.0f;

float SideDurabilityOf(const VoxelMeshAsset* asset, Vec3i voxel) {
  if (!asset) return 1.0f;
  auto it = asset->GetVoxelData().find(voxel);
  // Every frontier voxel comes from the asset; a mesh switched to another asset mid-search may
  // lack it, and then counts as ordinary.
  return it != asset->GetVoxelData().end() ? it->second.SideDurability : 1.0f;
}

}  // namespace

host::Routine VoxelMesh::GetVoxelIslands(std::function<void(std::vector<Vec3i>&)> onComplete) {
  // The search may run on another object than the mesh: it ends once the mesh is destroyed, or
  // disposed (disabled), which forgets the marks the flood and the report read.
  host::Lifetime meshLifetime = GetLifetime();
  auto itemsToDetach = host::ListPool<Vec3i>::Get();
  BoxInt bounds = GetVoxelMeshAsset() ? GetVoxelMeshAsset()->Bounds() : BoxInt{};
  int startVersion = geometryVersion;

  while (true) {
    itemsToDetach->clear();
    auto distanceMap = host::DictionaryPool<Vec3i, float>::Get();
    auto frontline = host::HashSetPool<Vec3i>::Get();  // the ground layer (baseLine) at first
    auto visited = host::HashSetPool<Vec3i>::Get();
    auto newFrontline = host::HashSetPool<Vec3i>::Get();

    if (const VoxelMeshAsset* asset = GetVoxelMeshAsset().get())
      for (const auto& [v, data] : asset->GetVoxelData())
        if (!deletedVoxels.ContainsKey(v) && !detachedVoxels.ContainsKey(v))
          distanceMap->insert_or_assign(v, UnreachedCost);
    startVersion = geometryVersion;
    co_await host::NextFrame{};
    if (meshLifetime.expired() || !IsInitialized()) co_return;

    // Ground layer.
    Vec3i highest = bounds.Max();
    for (int32_t x = bounds.min.x; x <= highest.x; ++x)
      for (int32_t z = bounds.min.z; z <= highest.z; ++z) {
        Vec3i v(x, bounds.min.y, z);
        if (HasVoxel(v) && !detachedVoxels.ContainsKey(v)) {
          frontline->insert(v);
          distanceMap->insert_or_assign(v, 0.0f);
        }
      }
    co_await host::NextFrame{};
    if (meshLifetime.expired() || !IsInitialized()) co_return;

    float targetDistance = (GetVoxelMeshAsset() ? GetVoxelMeshAsset()->Durability : 0.0f) / voxelSize;
    const int iterrationsToPass = 1;
    int iterration = 0;
    while (!frontline->empty()) {
      const VoxelMeshAsset* asset = GetVoxelMeshAsset().get();
      for (const Vec3i& p : *frontline) {
        float d = distanceMap->at(p);
        float k = SideDurabilityOf(asset, p);
        for (const VoxelSideInfo& side : sides) {
          Vec3i n = p + side.Normal;
          if (visited->contains(n)) continue;
          auto entry = distanceMap->find(n);
          if (entry == distanceMap->end()) continue;
          float c = d + (side.IsSide ? side.DistanceCost / k : side.DistanceCost);
          if (entry->second > c) {
            entry.value() = c;
            newFrontline->insert(n);
          }
        }
        visited->insert(p);
      }
      frontline->clear();
      frontline.Swap(newFrontline);
      if (iterration % iterrationsToPass == 0) {
        co_await host::NextFrame{};
        if (meshLifetime.expired() || !IsInitialized()) co_return;
      }
      ++iterration;
    }

    for (const auto& [v, cost] : *distanceMap)
      if (cost >= targetDistance && !detachedVoxels.ContainsKey(v) && !deletedVoxels.ContainsKey(v))
        itemsToDetach->push_back(v);
    if (onComplete) onComplete(*itemsToDetach);
    co_await host::NextFrame{};
    if (meshLifetime.expired() || !IsInitialized()) co_return;

    visited.Release();
    frontline.Release();
    newFrontline.Release();
    distanceMap.Release();
    if (itemsToDetach->empty() && geometryVersion == startVersion) break;
  }
  itemsToDetach.Release();
}

}  // namespace crumble
