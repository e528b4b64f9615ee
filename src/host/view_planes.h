// The six planes of a camera's view volume and the box-against-planes test.
#pragma once

#include <array>

#include "host/math.h"

namespace crumble::host {

/// A plane n·p + d = 0 whose normal points into the view volume.
struct Plane {
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;
  float SignedDistance(Vec3 p) const { return glm::dot(normal, p) + distance; }
};

struct ViewPlanes {
  /// Left, right, bottom, top, near, far.
  std::array<Plane, 6> planes;

  /// Planes of the volume a view-projection matrix maps into clip space (OpenGL depth range).
  static ViewPlanes FromViewProjection(const Mat4& viewProjection);
  /// True when the box is at least partly inside (conservative: may say true for a box that is
  /// just outside a corner).
  bool Intersects(const Aabb& box) const;
};

}  // namespace crumble::host
