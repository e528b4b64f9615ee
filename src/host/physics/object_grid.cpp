#include "host/physics/object_grid.h"

#include <algorithm>
#include <cmath>

#include "host/physics/physics_object.h"

namespace crumble::host {

ObjectGrid::ObjectGrid(float cellSize) : cellSize_(cellSize), inverseCell_(1.0f / cellSize) {}

uint64_t ObjectGrid::Key(int32_t x, int32_t y, int32_t z) {
  // 21 bits per axis: ±1,048,575 cells, far beyond any level.
  auto bits = [](int32_t v) { return uint64_t(uint32_t(v) & 0x1FFFFFu); };
  return bits(x) | (bits(y) << 21) | (bits(z) << 42);
}

uint64_t ObjectGrid::CellOf(Vec3 p) const {
  return Key(int32_t(std::floor(p.x * inverseCell_)), int32_t(std::floor(p.y * inverseCell_)),
             int32_t(std::floor(p.z * inverseCell_)));
}

bool ObjectGrid::IsLarge(const PhysicsObject& object) const {
  if (object.IsBoxSet()) return true;  // one entry for all its boxes; queries walk the set's own grid
  Vec3 h = object.HalfExtents();
  return glm::length(h) > 2.0f * cellSize_;
}

void ObjectGrid::Fill(Entry& entry, const PhysicsObject& object) const {
  entry.center = object.ShapeCenter();
  entry.halfExtents = object.HalfExtents();
  entry.layerBit = LayerBit(object.Layer());
  Quat q = object.Rotation();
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
  reach_ = std::max(reach_, glm::length(entry.halfExtents));
  uint64_t key = CellOf(entry.center);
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
  if (object.gridLarge_ || IsLarge(object) || CellOf(object.ShapeCenter()) != object.gridKey_) {
    Remove(object);
    Insert(object);
    return;
  }
  Fill(cells_.find(object.gridKey_)->second[size_t(object.gridSlot_)], object);
}

}  // namespace crumble::host
