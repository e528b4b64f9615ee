#include "host/view_planes.h"

#include <cmath>

namespace crumble::host {

ViewPlanes ViewPlanes::FromViewProjection(const Mat4& m) {
  // Rows of the matrix (glm is column-major: m[col][row]).
  auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  ViewPlanes v;
  for (int i = 0; i < 6; ++i) {
    Vec3 n(raw[i]);
    float len = glm::length(n);
    if (len < 1e-12f) len = 1.0f;
    v.planes[size_t(i)] = Plane{n / len, raw[i].w / len};
  }
  return v;
}

bool ViewPlanes::Intersects(const Aabb& box) const {
  for (const Plane& p : planes) {
    // The box's support point along the plane's normal: outside if even that is behind.
    float reach = std::abs(p.normal.x) * box.extents.x + std::abs(p.normal.y) * box.extents.y +
                  std::abs(p.normal.z) * box.extents.z;
    if (p.SignedDistance(box.center) + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace crumble::host
