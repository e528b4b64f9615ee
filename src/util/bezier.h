// The quadratic Bézier curve that carries flying voxels into a body.
#pragma once

#include <algorithm>

#include "host/math.h"

namespace crumble {

struct Bezier {
  /// With u = t clamped to 0..1: (1 − u)² p0 + 2u(1 − u) p1 + u² p2.
  static Vec3 GetPoint(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
    float u = std::clamp(t, 0.0f, 1.0f);
    float v = 1.0f - u;
    return v * v * p0 + 2.0f * u * v * p1 + u * u * p2;
  }
};

}  // namespace crumble
