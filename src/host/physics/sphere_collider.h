// A sphere collider of `Radius` around `Center`; the object's largest scale scales the radius.
#pragma once

#include "host/physics/collider.h"

namespace crumble::host {

class SphereCollider : public Collider {
 public:
  SphereCollider();
  /// [Units: world, before the object's scale] [Limit: >= 0]
  float Radius() const { return GetShapeDesc().radius; }
  void SetRadius(float radius);
};

}  // namespace crumble::host
