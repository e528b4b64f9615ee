// A box collider: edges `Size` around `Center`, in its object's space (scaled with the object).
#pragma once

#include "host/physics/collider.h"

namespace crumble::host {

class BoxCollider : public Collider {
 public:
  BoxCollider();
  /// Edge lengths. [Units: world, before the object's scale] [Limit: >= 0]
  Vec3 Size() const { return GetShapeDesc().size; }
  void SetSize(Vec3 size);
};

}  // namespace crumble::host
