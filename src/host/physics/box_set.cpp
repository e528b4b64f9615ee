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

int BoxSet::Add(Vec3 center) {
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z))
    throw std::invalid_argument("BoxSet::Add: the centre must be finite");
  int box = int(records_.size());
  records_.push_back(Record{center, 1});
  cells_[Key(CellCoordinate(center.x), CellCoordinate(center.y), CellCoordinate(center.z))].push_back(box);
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
  Record& r = records_[size_t(box)];
  r.alive = 0;
  auto it = cells_.find(Key(CellCoordinate(r.center.x), CellCoordinate(r.center.y), CellCoordinate(r.center.z)));
  // Erased in place, so that the cell keeps the order the boxes came in.
  std::vector<int32_t>& cell = it->second;
  cell.erase(std::find(cell.begin(), cell.end(), int32_t(box)));
  if (cell.empty()) cells_.erase(it);
  --count_;
  return true;
}

}  // namespace crumble::host
