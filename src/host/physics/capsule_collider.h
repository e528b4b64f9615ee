// A capsule collider: `Height` from end to end along `Direction` (0 x, 1 y, 2 z), rounded with
// `Radius`, around `Center`. A height below twice the radius makes a sphere.
#pragma once

#include "host/physics/collider.h"

namespace crumble::host {

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider();
  /// [Units: world, before the object's scale] [Limit: >= 0]
  float Radius() const { return GetShapeDesc().radius; }
  void SetRadius(float radius);
  float Height() const { return GetShapeDesc().height; }
  void SetHeight(float height);
  /// [Limit: 0, 1 or 2]
  int Direction() const { return GetShapeDesc().axis; }
  void SetDirection(int axis);
};

}  // namespace crumble::host
