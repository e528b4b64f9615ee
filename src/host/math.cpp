#include "host/math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace crumble {

Aabb TransformAabb(const Mat4& m, const Aabb& local) {
  Vec3 center = Vec3(m * Vec4(local.center, 1.0f));
  // Extents of a rotated box: the absolute matrix applied to the extents.
  Vec3 extents(0.0f);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) extents[row] += std::abs(m[col][row]) * local.extents[col];
  return {center, extents};
}

Mat4 Trs(Vec3 position, Quat rotation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

Quat EulerDegrees(Vec3 degrees) {
  Vec3 r = glm::radians(degrees);
  Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
}

}  // namespace crumble
