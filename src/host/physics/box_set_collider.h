// A collider made of many boxes of one size, fixed in the world: the attached boxes of a voxel
// structure as one collider (box_set.h says how it stays cheap). Queries find it once per box that
// touches them (their hits say which box), bodies collide with each box as with a box collider, and
// what rests on a removed box falls.
//
// Its object must stay at the origin, unrotated and unscaled: the boxes' centres are world positions.
// Boxes keep their index for the collider's life; they stay while it is out of the world.
//
// Main thread only; the collider owns its boxes. `Owner` names whoever keeps them, for those that
// find the collider through a query.
#pragma once

#include <span>

#include "host/physics/collider.h"
#include "host/ref.h"

namespace crumble::host {

class BoxSetCollider : public Collider {
 public:
  BoxSetCollider();

  /// Edges of every box; changing it empties the set. [Units: world] [Limit: > 0]
  void SetBoxSize(Vec3 size);
  Vec3 BoxSize() const { return boxSize_; }

  /// Adds a box centred on `center` and returns its index.
  int AddBox(Vec3 center) { return Object().AddBox(center); }
  /// Takes a box out; false when there is no such box.
  bool RemoveBox(int box) { return Object().RemoveBox(box); }
  /// Takes several boxes out at once (cheaper than one by one: what rested on them wakes in one
  /// pass); indices of no box are skipped. Returns how many went.
  int RemoveBoxes(std::span<const int> boxes) { return Object().RemoveBoxes(boxes); }
  bool HasBox(int box) const;
  Vec3 BoxCenter(int box) const;
  /// Boxes in the set now.
  int BoxCount() const;

  Ref<Component> Owner;

 protected:
  void BuildShape(PhysicsObject& object, Vec3 scale) override;
  void RescaleShape(PhysicsObject& object, Vec3 scale) override { BuildShape(object, scale); }

 private:
  Vec3 boxSize_{1.0f};
};

}  // namespace crumble::host
