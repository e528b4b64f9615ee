/*
 * Builds facing rotations and turns one rotation toward another by a limited angle.
 */
#include "host/rotation.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

namespace crumble::host {

Quat LookRotation(Vec3 forward, Vec3 up) {
  float length = glm::length(forward);
  if (!(length > 0.0f)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::quatLookAtLH(forward / length, up);
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  // q and -q are the same rotation, so the sign is dropped; the min keeps rounding from handing
  // acos a value above 1.
  float cosine = std::min(1.0f, std::abs(glm::dot(from, to)));
  float angle = glm::degrees(2.0f * std::acos(cosine));
  if (angle <= maxDegrees || angle <= 1e-4f) return to;
  return glm::slerp(from, to, std::max(0.0f, maxDegrees) / angle);
}

}  // namespace crumble::host
