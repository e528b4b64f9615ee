// The island search: which voxels of a mesh lost their support.
//
// Each pass floods the remaining voxels from the asset's lowest layer, one layer per frame, adding
// a support cost along each path (up and down are cheap, sideways is dear and cheaper for durable
// sides). Voxels the flood cannot reach, or reaches only at a cost at or above the asset's
// durability over the voxel size, are reported. Passes repeat until one reports nothing and the
// mesh did not change meanwhile.
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/collection_pools.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

namespace {

/// The cost of a voxel no path reaches.
constexpr float UnreachedCost = 100000.0f;
/// The cost of a cell without a voxel of the pass: the flood does not enter it.
constexpr float NotInFlood = -1.0f;

float SideDurabilityOf(const VoxelMeshAsset* asset, Vec3i voxel) {
  if (!asset) return 1.0f;
  auto it = asset->GetVoxelData().find(voxel);
  // Every frontier voxel comes from the asset; a mesh switched to another asset mid-search may
  // lack it, and then counts as ordinary.
  return it != asset->GetVoxelData().end() ? it->second.SideDurability : 1.0f;
}

/// One bit a cell.
class CellBits {
 public:
  explicit CellBits(std::vector<uint64_t>& words) : words_(words) {}
  void Reset(size_t cells) { words_.assign((cells + 63) / 64, 0); }
  bool Get(int64_t cell) const { return (words_[size_t(cell) / 64] >> (size_t(cell) % 64) & 1u) != 0; }
  void Set(int64_t cell) { words_[size_t(cell) / 64] |= uint64_t(1) << (size_t(cell) % 64); }
  void Clear(int64_t cell) { words_[size_t(cell) / 64] &= ~(uint64_t(1) << (size_t(cell) % 64)); }

 private:
  std::vector<uint64_t>& words_;
};

/// The distance map of one pass and its marks, as dense cells over the box of the voxels the flood
/// may reach: a cost of 4 bytes and two bits a cell (visited, and waiting in the layer being
/// collected), where a hash map and two hash sets cost about 76 bytes a voxel, and a lookup is an
/// index. Which voxels are in the map needs no list beside it: the cells of the others hold
/// NotInFlood, and the asset gives the map's order. One search may run on every structure at once,
/// so these bytes count.
class FloodCells {
 public:
  FloodCells(std::vector<float>& costs, std::vector<uint64_t>& visitedWords, std::vector<uint64_t>& queuedWords)
      : visited(visitedWords), queued(queuedWords), costs_(costs) {}

  /// Covers `lowest` to `highest` (both inclusive), every cell outside the flood and unmarked.
  void Cover(Vec3i lowest, Vec3i highest) {
    min_ = lowest;
    size_ = highest - lowest + Vec3i(1, 1, 1);
    size_t cells = size_t(size_.x) * size_t(size_.y) * size_t(size_.z);
    // Cell numbers are kept in 32 bits.
    if (cells > size_t(UINT32_MAX)) throw std::length_error("island search: the structure's box has too many cells");
    costs_.assign(cells, NotInFlood);
    visited.Reset(cells);
    queued.Reset(cells);
  }
  /// The cell of a voxel, or -1 outside the box.
  int64_t IndexOf(Vec3i v) const {
    int64_t x = int64_t(v.x) - min_.x, y = int64_t(v.y) - min_.y, z = int64_t(v.z) - min_.z;
    if (x < 0 || y < 0 || z < 0 || x >= size_.x || y >= size_.y || z >= size_.z) return -1;
    return x + size_.x * (y + size_.y * z);
  }
  float& Cost(int64_t cell) { return costs_[size_t(cell)]; }

  /// Voxels already expanded in this pass.
  CellBits visited;
  /// Voxels in the layer being collected (newFrontline), so that each joins it once.
  CellBits queued;

 private:
  std::vector<float>& costs_;
  Vec3i min_{};
  Vec3i size_{1, 1, 1};
};

}  // namespace

host::Routine VoxelMesh::GetVoxelIslands(std::function<void(std::vector<Vec3i>&)> onComplete,
                                         std::function<void()> onPassStart) {
  // The search may run on another object than the mesh: it ends once the mesh is destroyed, or
  // disposed (disabled), which forgets the marks the flood and the report read.
  host::Lifetime meshLifetime = GetLifetime();
  BoxInt bounds = GetVoxelMeshAsset() ? GetVoxelMeshAsset()->Bounds() : BoxInt{};
  int startVersion = geometryVersion;

  while (true) {
    auto costs = host::ListPool<float>::Get();
    auto visitedMarks = host::ListPool<uint64_t>::Get();
    auto queuedMarks = host::ListPool<uint64_t>::Get();
    // The layers as lists in the order their voxels joined, each voxel once (its queued mark): the
    // ground layer (baseLine) at first.
    auto frontline = host::ListPool<Vec3i>::Get();
    auto newFrontline = host::ListPool<Vec3i>::Get();
    FloodCells cells(*costs, *visitedMarks, *queuedMarks);

    // The map holds every static voxel, at the unreached cost; its box takes in the ground layer.
    Vec3i highest = bounds.Max();
    Vec3i lowest(bounds.min.x, bounds.min.y, bounds.min.z), top(highest.x, bounds.min.y, highest.z);
    auto inMap = [this](Vec3i v) { return !deletedVoxels.ContainsKey(v) && !detachedVoxels.ContainsKey(v); };
    const VoxelMeshAsset* asset = GetVoxelMeshAsset().get();
    if (asset)
      for (const auto& [v, data] : asset->GetVoxelData())
        if (inMap(v)) {
          lowest = Min(lowest, v);
          top = Max(top, v);
        }
    cells.Cover(lowest, top);
    if (asset)
      for (const auto& [v, data] : asset->GetVoxelData())
        if (inMap(v)) cells.Cost(cells.IndexOf(v)) = UnreachedCost;
    startVersion = geometryVersion;
    co_await host::NextFrame{};
    if (meshLifetime.expired() || !IsInitialized()) co_return;

    // Ground layer. A voxel made there since the map was filled joins the map.
    for (int32_t x = bounds.min.x; x <= highest.x; ++x)
      for (int32_t z = bounds.min.z; z <= highest.z; ++z) {
        Vec3i v(x, bounds.min.y, z);
        if (HasVoxel(v) && !detachedVoxels.ContainsKey(v)) {
          frontline->push_back(v);
          cells.Cost(cells.IndexOf(v)) = 0.0f;
        }
      }
    // From here on the pass reads nothing more of the mesh that an edit could change, but whether
    // its voxels are still there when it reports.
    if (onPassStart) onPassStart();
    co_await host::NextFrame{};
    if (meshLifetime.expired() || !IsInitialized()) co_return;

    float targetDistance = (GetVoxelMeshAsset() ? GetVoxelMeshAsset()->Durability : 0.0f) / voxelSize;
    const int iterrationsToPass = 1;
    int iterration = 0;
    while (!frontline->empty()) {
      const VoxelMeshAsset* asset = GetVoxelMeshAsset().get();
      for (const Vec3i& p : *frontline) {
        int64_t at = cells.IndexOf(p);
        float d = cells.Cost(at);
        float k = SideDurabilityOf(asset, p);
        for (const VoxelSideInfo& side : sides) {
          Vec3i n = p + side.Normal;
          int64_t next = cells.IndexOf(n);
          if (next < 0 || cells.visited.Get(next)) continue;
          float& cost = cells.Cost(next);
          if (cost == NotInFlood) continue;
          float c = d + (side.IsSide ? side.DistanceCost / k : side.DistanceCost);
          if (cost > c) {
            cost = c;
            if (!cells.queued.Get(next)) {
              cells.queued.Set(next);
              newFrontline->push_back(n);
            }
          }
        }
        cells.visited.Set(at);
      }
      frontline->clear();
      frontline.Swap(newFrontline);
      for (const Vec3i& p : *frontline) cells.queued.Clear(cells.IndexOf(p));
      if (iterration % iterrationsToPass == 0) {
        co_await host::NextFrame{};
        if (meshLifetime.expired() || !IsInitialized()) co_return;
      }
      ++iterration;
    }

    // The report, in the map's order (the asset's). The list is borrowed only for the call: the
    // searches of all structures share one between them.
    bool reported = false;
    {
      auto itemsToDetach = host::ListPool<Vec3i>::Get();
      if (const VoxelMeshAsset* asset = GetVoxelMeshAsset().get())
        for (const auto& [v, data] : asset->GetVoxelData()) {
          int64_t cell = cells.IndexOf(v);
          if (cell < 0) continue;
          float cost = cells.Cost(cell);
          if (cost == NotInFlood || cost < targetDistance) continue;
          if (!detachedVoxels.ContainsKey(v) && !deletedVoxels.ContainsKey(v)) itemsToDetach->push_back(v);
        }
      reported = !itemsToDetach->empty();
      if (onComplete) onComplete(*itemsToDetach);
    }
    co_await host::NextFrame{};
    if (meshLifetime.expired() || !IsInitialized()) co_return;

    frontline.Release();
    newFrontline.Release();
    queuedMarks.Release();
    visitedMarks.Release();
    costs.Release();
    if (!reported && geometryVersion == startVersion) break;
  }
}

}  // namespace crumble
