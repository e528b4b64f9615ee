// A set of axis-aligned boxes of one size, fixed in the world: the attached boxes of a voxel
// structure as compact records (a centre and a link, 16 bytes) instead of an object each. The
// set is one physics object (PhysicsObject::MakeBoxSet): one entry in the broadphase whatever its
// size, so that adding or removing a box costs its record and a cell of the set's own grid, never a
// broadphase insert. Queries, trigger contacts, sweeps and contacts of simulated bodies see each
// box as a box of its own (physics_world.cpp, box_set_collision.cpp).
//
// A box keeps its index for the set's whole life: indices are never reused, so a record of a removed
// box is never taken for a newer one.
//
// Storage: the set's grid keeps, per cell that holds boxes, only the first and last box of the
// cell's list; each record links to the next box of its cell, in the order the boxes came in. About
// 16 bytes a box in all, where a list of its own per cell cost a structure half as much again.
//
// Main thread only; the set is owned by its physics object.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/math.h"

namespace crumble::host {

class BoxSet {
 public:
  /// Every box of the set has these half sizes. [Units: world] [Limit: > 0]
  explicit BoxSet(Vec3 halfExtents);

  Vec3 HalfExtents() const { return halfExtents_; }

  /// Adds a box centred on `center` (world space) and returns its index.
  int Add(Vec3 center);
  /// Removes a box; false when there is no such box (any more).
  bool Remove(int box);
  bool Contains(int box) const {
    return box >= 0 && size_t(box) < records_.size() && records_[size_t(box)].next != Removed;
  }
  Vec3 CenterOf(int box) const { return records_[size_t(box)].center; }
  /// Boxes in the set now.
  int Count() const { return count_; }
  /// Indices handed out so far (live and removed).
  int IndexCount() const { return int(records_.size()); }
  /// Bounds of every box ever added (they do not shrink when boxes go). Empty: a point at the origin.
  Vec3 BoundsMin() const { return count_ || !records_.empty() ? lo_ : Vec3(0.0f); }
  Vec3 BoundsMax() const { return count_ || !records_.empty() ? hi_ : Vec3(0.0f); }

  /// Calls visit(int box, Vec3 center) for every box whose bounds touch [lo, hi], in a stable order.
  template <class Visit>
  void ForEachTouching(Vec3 lo, Vec3 hi, Visit&& visit) const;

 private:
  /// `next` of a cell's last box.
  static constexpr int32_t EndOfCell = -1;
  /// `next` of a removed box.
  static constexpr int32_t Removed = -2;
  struct Record {
    Vec3 center;
    int32_t next;  // the next box of the same cell, EndOfCell or Removed
  };
  /// The boxes whose centres lie in one cell, as the ends of their linked list.
  struct Cell {
    int32_t first;
    int32_t last;
  };
  static uint64_t Key(int32_t x, int32_t y, int32_t z);
  int32_t CellCoordinate(float v) const;
  uint64_t CellKeyOf(Vec3 center) const;

  Vec3 halfExtents_;
  float cellSize_;
  float inverseCell_;
  std::vector<Record> records_;
  // Each cell lists the boxes whose centres lie in it, in the order they were added.
  std::unordered_map<uint64_t, Cell> cells_;
  int count_ = 0;
  Vec3 lo_{0.0f}, hi_{0.0f};
};

// --- Template code ----------------------------------------------------------------------------

template <class Visit>
void BoxSet::ForEachTouching(Vec3 lo, Vec3 hi, Visit&& visit) const {
  if (count_ == 0) return;
  if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return;  // unordered or not a number
  // Only the region where boxes are: a query far wider than the set walks no empty cells.
  Vec3 a = glm::max(lo, lo_), b = glm::min(hi, hi_);
  if (!(a.x <= b.x && a.y <= b.y && a.z <= b.z)) return;
  Vec3 cellLo = a - halfExtents_, cellHi = b + halfExtents_;
  int32_t x0 = CellCoordinate(cellLo.x), y0 = CellCoordinate(cellLo.y), z0 = CellCoordinate(cellLo.z);
  int32_t x1 = CellCoordinate(cellHi.x), y1 = CellCoordinate(cellHi.y), z1 = CellCoordinate(cellHi.z);
  auto test = [&](int32_t box) {
    const Record& r = records_[size_t(box)];
    Vec3 boxLo = r.center - halfExtents_, boxHi = r.center + halfExtents_;
    if (glm::any(glm::lessThan(hi, boxLo)) || glm::any(glm::lessThan(boxHi, lo))) return;
    visit(int(box), r.center);
  };
  for (int32_t x = x0; x <= x1; ++x)
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t z = z0; z <= z1; ++z) {
        auto it = cells_.find(Key(x, y, z));
        if (it == cells_.end()) continue;
        for (int32_t box = it->second.first; box != EndOfCell; box = records_[size_t(box)].next) test(box);
      }
}

}  // namespace crumble::host
