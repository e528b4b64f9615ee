/*
 * Builds placement matrices and rotations, carries boxes through such matrices and clips segments
 * against boxes. The functions depend on their arguments alone, so they share no state and need no
 * call order.
 */
#include "host/math.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

std::optional<SegmentSpan> SegmentInBox(Vec3 from, Vec3 delta, Vec3 lo, Vec3 hi, float still) {
  SegmentSpan span{0.0f, 1.0f};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(delta[axis]) <= still) {
      // Negated so that a NaN start misses the box instead of passing.
      if (!(from[axis] >= lo[axis] && from[axis] <= hi[axis])) return std::nullopt;
      continue;
    }
    float t0 = (lo[axis] - from[axis]) / delta[axis], t1 = (hi[axis] - from[axis]) / delta[axis];
    if (std::isnan(t0) || std::isnan(t1)) return std::nullopt;
    // Moving towards lower coordinates meets hi first: from 4, delta -4 and slab 1..3 give 0.75
    // and 0.25, swapped to enter at 0.25.
    if (t0 > t1) std::swap(t0, t1);
    span.enter = std::max(span.enter, t0);
    span.leave = std::min(span.leave, t1);
    if (!(span.enter <= span.leave)) return std::nullopt;
  }
  return span;
}

Mat4 Trs(Vec3 position, Quat rotation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(rotation);
  // Scaling the columns, not the rows, makes the scale act along local axes, before the rotation.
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
