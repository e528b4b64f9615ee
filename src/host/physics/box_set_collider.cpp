/*
 * Keeps its boxes in the physics object's box set, which the constructor makes at once so that the
 * read methods can dereference it.
 */
#include "host/physics/box_set_collider.h"

#include <stdexcept>

#include "host/physics/box_set.h"

namespace crumble::host {

BoxSetCollider::BoxSetCollider() { Object().MakeBoxSet(boxSize_); }

void BoxSetCollider::SetBoxSize(Vec3 size) {
  if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f))
    throw std::invalid_argument("BoxSetCollider::SetBoxSize: every edge must be positive");
  boxSize_ = size;
  Object().MakeBoxSet(size);
}

bool BoxSetCollider::HasBox(int box) const { return Object().Boxes()->Contains(box); }

Vec3 BoxSetCollider::BoxCenter(int box) const { return Object().Boxes()->CenterOf(box); }

int BoxSetCollider::BoxCount() const { return Object().Boxes()->Count(); }

void BoxSetCollider::BuildShape(PhysicsObject& object, Vec3) {
  // An existing set is kept, because making a new one would empty it; the scale is ignored.
  if (!object.IsBoxSet()) object.MakeBoxSet(boxSize_);
}

}  // namespace crumble::host
