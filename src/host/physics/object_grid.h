// A loose hash grid over the objects of a physics world, for queries and the trigger pass. Each
// object sits in the one cell that holds its shape's centre; a query widens its bounds by the
// largest half size of the objects in cells, so that an object reaching into the query from a
// neighbouring cell is still seen. Objects too large for that (the ground, a building's hull) are
// kept in a short list that every query tests, and so is a box set (box_set.h), whose boxes the
// queries find through the set's own grid.
//
// The cells come in two sizes: voxel pieces and other small objects (half diagonal up to half a
// cell) in fine cells, larger ones (a grown body, its sensors) in cells four times as wide. A query
// widens its bounds in each by the largest object there, so one large body does not make every
// query about a voxel box walk a hundred fine cells.
//
// Cells keep their entries contiguous, with each entry's centre, half sizes and layer at hand, so
// a query tests axis-aligned boxes (every voxel box) without touching the Bullet objects: walking
// Bullet's broadphase tree for the same answer costs a cache miss per box.
//
// Main thread only; the grid does not own its objects (the physics world removes each one before it
// goes), and an entry passed to a visit is valid only during that visit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/math.h"
#include "host/physics/layer_matrix.h"

namespace crumble::host {

class PhysicsObject;

class ObjectGrid {
 public:
  struct Entry {
    Vec3 center;
    Vec3 halfExtents;  // of the shape's bounds in its own axes
    LayerMask layerBit;
    bool axisAlignedBox;  // the shape is exactly the box [center ± halfExtents]
    PhysicsObject* object;
  };

  /// [Units: world] [Limit: > 0] The size of the fine cells; objects with a half size above twice
  /// this are large.
  explicit ObjectGrid(float cellSize = 0.3f);

  void Insert(PhysicsObject& object);
  void Remove(PhysicsObject& object);
  /// Re-reads the object's pose and size (after it moved or was resized).
  void Update(PhysicsObject& object);

  /// Calls visit(const Entry&) for every object that may touch the box [lo, hi]: every object
  /// whose bounds touch it, and some near it. The caller tests shapes exactly.
  template <class Visit>
  void ForEachNear(Vec3 lo, Vec3 hi, Visit&& visit) const;

  int Count() const { return count_; }

  /// Cells a key addresses on each side of the origin on one axis (21 bits per axis).
  static constexpr int32_t MaxCell = (1 << 20) - 1;

 private:
  /// One size of cells. The keys of the coarse cells have their top bit set: both share one map.
  struct Level {
    float inverseCell;
    uint64_t tag;
    float reach = 0.0f;  // the largest half diagonal of an object ever inserted in it
    int count = 0;       // objects in it now
  };
  static constexpr int CoarseCellsPerFine = 4;
  static constexpr uint64_t CoarseTag = uint64_t(1) << 63;

  static uint64_t Key(int32_t x, int32_t y, int32_t z);
  void Fill(Entry& entry, const PhysicsObject& object) const;
  bool IsLarge(const PhysicsObject& object) const;
  const Level& LevelFor(Vec3 halfExtents) const;
  Level& LevelFor(Vec3 halfExtents);
  static uint64_t CellOf(const Level& level, Vec3 p);
  /// The cells of `level` the box [lo, hi] may reach into, clamped to the addressable ones; false
  /// for a box that is not one (unordered or not a number).
  bool Region(const Level& level, Vec3 lo, Vec3 hi, Vec3i& first, Vec3i& last) const;
  template <class Visit>
  void VisitRegion(const Level& level, Vec3i first, Vec3i last, Visit& visit) const;

  float cellSize_;
  Level fine_;
  Level coarse_;
  int count_ = 0;
  std::unordered_map<uint64_t, std::vector<Entry>> cells_;
  std::vector<Entry> large_;
};

// --- Template code ----------------------------------------------------------------------------

template <class Visit>
void ObjectGrid::ForEachNear(Vec3 lo, Vec3 hi, Visit&& visit) const {
  for (const Entry& e : large_) visit(e);
  if (cells_.empty()) return;
  Vec3i fineFirst, fineLast, coarseFirst, coarseLast;
  if (!Region(fine_, lo, hi, fineFirst, fineLast) || !Region(coarse_, lo, hi, coarseFirst, coarseLast)) return;
  auto volume = [](const Level& level, Vec3i first, Vec3i last) {
    if (level.count == 0) return int64_t(0);
    return int64_t(last.x - first.x + 1) * int64_t(last.y - first.y + 1) * int64_t(last.z - first.z + 1);
  };
  // A query wider than the grid holds walks the cells instead of the region.
  if (volume(fine_, fineFirst, fineLast) + volume(coarse_, coarseFirst, coarseLast) > int64_t(cells_.size())) {
    for (const auto& [key, entries] : cells_)
      for (const Entry& e : entries) visit(e);
    return;
  }
  if (fine_.count) VisitRegion(fine_, fineFirst, fineLast, visit);
  if (coarse_.count) VisitRegion(coarse_, coarseFirst, coarseLast, visit);
}

template <class Visit>
void ObjectGrid::VisitRegion(const Level& level, Vec3i first, Vec3i last, Visit& visit) const {
  for (int32_t x = first.x; x <= last.x; ++x)
    for (int32_t y = first.y; y <= last.y; ++y)
      for (int32_t z = first.z; z <= last.z; ++z) {
        auto it = cells_.find(Key(x, y, z) | level.tag);
        if (it == cells_.end()) continue;
        for (const Entry& e : it->second) visit(e);
      }
}

}  // namespace crumble::host
