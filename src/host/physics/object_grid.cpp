/*
 * Files each object in a hashed cell by its centre, or in the list of large ones, and keeps that
 * filing current. Insert writes the key, slot and list chosen into the object itself, and Remove
 * and Update go straight to the entry from there without a search. Region turns a query box into
 * the range of cells to visit, relying on the reach that Insert and Update maintain.
 */
#include "host/physics/object_grid.h"

#include <algorithm>
#include <cmath>

#include "host/physics/physics_object.h"

namespace crumble::host {

ObjectGrid::ObjectGrid(float cellSize)
    : cellSize_(cellSize),
      fine_{1.0f / cellSize, 0},
      coarse_{1.0f / (float(CoarseCellsPerFine) * cellSize), CoarseTag} {}

uint64_t ObjectGrid::Key(int32_t x, int32_t y, int32_t z) {
  // 21 bits per axis: ±1,048,575 cells, far beyond any level.
  auto bits = [](int32_t v) { return uint64_t(uint32_t(v) & 0x1FFFFFu); };
  // Negative cells keep their low 21 bits, so -1 becomes 0x1FFFFF. The fields fill bits 0 to 62,
  // leaving bit 63 for CoarseTag.
  return bits(x) | (bits(y) << 21) | (bits(z) << 42);
}

uint64_t ObjectGrid::CellOf(const Level& level, Vec3 p) {
  float s = level.inverseCell;
  return Key(int32_t(std::floor(p.x * s)), int32_t(std::floor(p.y * s)), int32_t(std::floor(p.z * s))) | level.tag;
}

const ObjectGrid::Level& ObjectGrid::LevelFor(Vec3 halfExtents) const {
  return glm::length(halfExtents) <= 0.5f * cellSize_ ? fine_ : coarse_;
}

ObjectGrid::Level& ObjectGrid::LevelFor(Vec3 halfExtents) {
  return glm::length(halfExtents) <= 0.5f * cellSize_ ? fine_ : coarse_;
}

bool ObjectGrid::Region(const Level& level, Vec3 lo, Vec3 hi, Vec3i& first, Vec3i& last) const {
  // With fine cells of 0.3 and a reach of 0.1, a query from 0 to 0.3 widens to -0.1 to 0.4 and
  // covers cells -1 to 1.
  Vec3 a = (lo - Vec3(level.reach)) * level.inverseCell;
  Vec3 b = (hi + Vec3(level.reach)) * level.inverseCell;
  if (!(a.x <= b.x && a.y <= b.y && a.z <= b.z)) return false;  // unordered or not a number
  // A box beyond the cells a key can address is clamped to them before the conversion to
  // integers, which would overflow otherwise.
  auto cell = [](float v) {
    if (!(v == v)) return int32_t(0);
    return int32_t(std::clamp(std::floor(double(v)), double(-MaxCell), double(MaxCell)));
  };
  first = Vec3i(cell(a.x), cell(a.y), cell(a.z));
  last = Vec3i(cell(b.x), cell(b.y), cell(b.z));
  return true;
}

bool ObjectGrid::IsLarge(const PhysicsObject& object) const {
  if (object.IsBoxSet()) return true;  // one entry for all its boxes; queries walk the set's own grid
  Vec3 h = object.HalfExtents();
  // Two fine cells are half a coarse one, so on either level an object reaches at most half a cell
  // from its centre.
  return glm::length(h) > 2.0f * cellSize_;
}

void ObjectGrid::Fill(Entry& entry, const PhysicsObject& object) const {
  entry.center = object.ShapeCenter();
  entry.halfExtents = object.HalfExtents();
  entry.layerBit = LayerBit(object.Layer());
  Quat q = object.Rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value: w near 1 or -1
  // means unrotated.
  entry.axisAlignedBox = !object.IsBoxSet() && object.Shape().kind == ShapeKind::Box && std::fabs(q.w) >= 1.0f - 1e-7f;
  entry.object = const_cast<PhysicsObject*>(&object);
}

void ObjectGrid::Insert(PhysicsObject& object) {
  Entry entry;
  Fill(entry, object);
  ++count_;
  if (IsLarge(object)) {
    object.gridKey_ = 0;
    object.gridSlot_ = int(large_.size());
    object.gridLarge_ = true;
    large_.push_back(entry);
    return;
  }
  // A rotated object reaches as far as its half diagonal.
  Level& level = LevelFor(entry.halfExtents);
  level.reach = std::max(level.reach, glm::length(entry.halfExtents));
  ++level.count;
  uint64_t key = CellOf(level, entry.center);
  auto& cell = cells_[key];
  object.gridKey_ = key;
  object.gridSlot_ = int(cell.size());
  object.gridLarge_ = false;
  cell.push_back(entry);
}

void ObjectGrid::Remove(PhysicsObject& object) {
  if (object.gridSlot_ < 0) return;
  std::vector<Entry>* list = &large_;
  auto it = cells_.end();
  if (!object.gridLarge_) {
    it = cells_.find(object.gridKey_);
    list = &it->second;
  }
  // The level comes from the stored key, not the object's size, which may have changed since it
  // was filed.
  if (!object.gridLarge_) --(object.gridKey_ & CoarseTag ? coarse_ : fine_).count;
  // The last entry fills the gap and its object learns the new slot. If the removed entry is
  // itself the last, this writes its own slot back, so the reset to -1 must follow.
  size_t slot = size_t(object.gridSlot_);
  (*list)[slot] = list->back();
  (*list)[slot].object->gridSlot_ = int(slot);
  list->pop_back();
  if (it != cells_.end() && list->empty()) cells_.erase(it);
  object.gridSlot_ = -1;
  --count_;
}

void ObjectGrid::Update(PhysicsObject& object) {
  if (object.gridSlot_ < 0) return;
  if (object.gridLarge_ || IsLarge(object) ||
      CellOf(LevelFor(object.HalfExtents()), object.ShapeCenter()) != object.gridKey_) {
    Remove(object);
    Insert(object);
    return;
  }
  Entry& entry = cells_.find(object.gridKey_)->second[size_t(object.gridSlot_)];
  Fill(entry, object);
  // An object resized in place may now reach further than any before it.
  Level& level = LevelFor(entry.halfExtents);
  level.reach = std::max(level.reach, glm::length(entry.halfExtents));
}

}  // namespace crumble::host
