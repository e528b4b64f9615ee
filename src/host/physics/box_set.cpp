#include "host/physics/box_set.h"

#include <stdexcept>

namespace crumble::host {

namespace {
// Cells of four box edges: a voxel structure's cell holds up to 64 boxes, and a query of a few voxels
// visits a handful of cells.
constexpr float CellEdges = 4.0f;
// Cell coordinates stay within what a key addresses (21 bits per axis).
constexpr int32_t MaxCell = (1 << 20) - 1;
}  // namespace

BoxSet::BoxSet(Vec3 halfExtents) : halfExtents_(halfExtents) {
  float largest = std::max({halfExtents.x, halfExtents.y, halfExtents.z});
  if (!(largest > 0.0f) || !std::isfinite(largest))
    throw std::invalid_argument("BoxSet: the boxes' half sizes must be positive and finite");
  cellSize_ = CellEdges * 2.0f * largest;
  inverseCell_ = 1.0f / cellSize_;
}

uint64_t BoxSet::Key(int32_t x, int32_t y, int32_t z) {
  auto bits = [](int32_t v) { return uint64_t(uint32_t(v) & 0x1FFFFFu); };
  return bits(x) | (bits(y) << 21) | (bits(z) << 42);
}

int32_t BoxSet::CellCoordinate(float v) const {
  double cell = std::floor(double(v) * double(inverseCell_));
  return int32_t(std::clamp(cell, double(-MaxCell), double(MaxCell)));
}

uint64_t BoxSet::CellKeyOf(Vec3 center) const {
  return Key(CellCoordinate(center.x), CellCoordinate(center.y), CellCoordinate(center.z));
}

int BoxSet::Add(Vec3 center) {
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
    throw std::invalid_argument("BoxSet::Add: the centre must be finite");
  if (records_.size() >= size_t(INT32_MAX)) throw std::length_error("BoxSet::Add: no more box indices");
  auto box = int32_t(records_.size());
  records_.push_back(Record{center, EndOfCell});
  auto [it, fresh] = cells_.try_emplace(CellKeyOf(center), Cell{box, box});
  if (!fresh) {
    records_[size_t(it->second.last)].next = box;
    it->second.last = box;
  }
  Vec3 lo = center - halfExtents_, hi = center + halfExtents_;
  if (records_.size() == 1) {
    lo_ = lo;
    hi_ = hi;
  } else {
    lo_ = glm::min(lo_, lo);
    hi_ = glm::max(hi_, hi);
  }
  ++count_;
  return box;
}

bool BoxSet::Remove(int box) {
  if (!Contains(box)) return false;
  auto it = cells_.find(CellKeyOf(records_[size_t(box)].center));
  Cell& cell = it->second;
  // Unlinked in place, so that the cell keeps the order the boxes came in. A cell of boxes on a grid
  // of their own size holds at most CellEdges³ of them, so finding the one before is a short walk.
  int32_t next = records_[size_t(box)].next;
  if (cell.first == box) {
    cell.first = next;
  } else {
    int32_t before = cell.first;
    while (records_[size_t(before)].next != box) before = records_[size_t(before)].next;
    records_[size_t(before)].next = next;
    if (cell.last == box) cell.last = before;
  }
  records_[size_t(box)].next = Removed;
  if (cell.first == EndOfCell) cells_.erase(it);
  --count_;
  return true;
}

}  // namespace crumble::host
