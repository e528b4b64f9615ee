// A loose hash grid over the objects of a physics world, for queries and the trigger pass. Each
// object sits in the one cell that holds its shape's centre; a query widens its bounds by the
// largest half size of the objects in cells, so that an object reaching into the query from a
// neighbouring cell is still seen. Objects too large for that (the ground, a building's hull) are
// kept in a short list that every query tests, and so is a box set (box_set.h), whose boxes the
// queries find through the set's own grid.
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

  /// [Units: world] [Limit: > 0] Objects with a half size above twice the cell size are large.
  explicit ObjectGrid(float cellSize = 0.3f);

  void Insert(PhysicsObject& object);
  void Remove(PhysicsObject& object);
  /// Re-reads the object's pose (after it moved).
  void Update(PhysicsObject& object);

  /// Calls visit(const Entry&) for every object that may touch the box [lo, hi]: every object
  /// whose bounds touch it, and some near it. The caller tests shapes exactly.
  template <class Visit>
  void ForEachNear(Vec3 lo, Vec3 hi, Visit&& visit) const;

  int Count() const { return count_; }

  /// Cells a key addresses on each side of the origin on one axis (21 bits per axis).
  static constexpr int32_t MaxCell = (1 << 20) - 1;

 private:
  static uint64_t Key(int32_t x, int32_t y, int32_t z);
  void Fill(Entry& entry, const PhysicsObject& object) const;
  bool IsLarge(const PhysicsObject& object) const;
  uint64_t CellOf(Vec3 p) const;

  float cellSize_;
  float inverseCell_;
  float reach_ = 0.0f;  // the largest half size of a small object ever inserted
  int count_ = 0;
  std::unordered_map<uint64_t, std::vector<Entry>> cells_;
  std::vector<Entry> large_;
};

// --- Template code ----------------------------------------------------------------------------

template <class Visit>
void ObjectGrid::ForEachNear(Vec3 lo, Vec3 hi, Visit&& visit) const {
  for (const Entry& e : large_) visit(e);
  if (cells_.empty()) return;
  Vec3 a = (lo - Vec3(reach_)) * inverseCell_;
  Vec3 b = (hi + Vec3(reach_)) * inverseCell_;
  // A box beyond the cells a key can address (or not a number at all) is clamped to them before
  // the conversion to integers, which would overflow otherwise.
  auto cell = [](float v) {
    if (!(v == v)) return int32_t(0);
    return int32_t(std::clamp(std::floor(double(v)), double(-MaxCell), double(MaxCell)));
  };
  bool unordered = !(a.x <= b.x && a.y <= b.y && a.z <= b.z);
  if (unordered) return;
  int32_t x0 = cell(a.x), y0 = cell(a.y), z0 = cell(a.z);
  int32_t x1 = cell(b.x), y1 = cell(b.y), z1 = cell(b.z);
  // A query wider than the grid holds walks the cells instead of the region.
  int64_t region = int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1) * int64_t(z1 - z0 + 1);
  if (region > int64_t(cells_.size())) {
    for (const auto& [key, entries] : cells_)
      for (const Entry& e : entries) visit(e);
    return;
  }
  for (int32_t x = x0; x <= x1; ++x)
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t z = z0; z <= z1; ++z) {
        auto it = cells_.find(Key(x, y, z));
        if (it == cells_.end()) continue;
        for (const Entry& e : it->second) visit(e);
      }
}

}  // namespace crumble::host
