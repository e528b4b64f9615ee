#include "host/physics/capsule_box_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace crumble::host {

namespace {

constexpr float NoHit = std::numeric_limits<float>::infinity();

/// The first t in [0, 1] at which |q + t d|² reaches r² over the components in `mask`, for a point
/// q from the centre; 0 when it starts within; NoHit when it never comes that close.
float EnterRadius(Vec3 q, Vec3 d, float r, Vec3 mask) {
  q *= mask;
  d *= mask;
  float c = glm::dot(q, q) - r * r;
  if (c <= 0.0f) return 0.0f;
  float a = glm::dot(d, d), b = glm::dot(q, d);
  if (b >= 0.0f || a <= 0.0f) return NoHit;  // moving away, or not moving across
  float discriminant = b * b - a * c;
  if (discriminant < 0.0f) return NoHit;
  float t = (-b - std::sqrt(discriminant)) / a;
  return t <= 1.0f ? std::max(t, 0.0f) : NoHit;
}

/// The first touch of the point c moving by d against the capsule around the segment from `a`
/// along axis k to `b` (a[k] <= b[k]).
float EnterEdgeCapsule(Vec3 c, Vec3 d, Vec3 a, Vec3 b, int k, float r) {
  Vec3 across(1.0f);
  across[k] = 0.0f;
  float t = EnterRadius(c - a, d, r, across);
  if (t != NoHit) {
    float along = c[k] + t * d[k];
    if (along < a[k] || along > b[k]) t = NoHit;  // met the infinite cylinder beyond the edge's ends
  }
  t = std::min(t, EnterRadius(c - a, d, r, Vec3(1.0f)));
  return std::min(t, EnterRadius(c - b, d, r, Vec3(1.0f)));
}

/// A corner of the box: the maximum along the axes whose bit is set in `bits`, the minimum along
/// the others.
Vec3 Corner(Vec3 lo, Vec3 hi, int bits) {
  return Vec3(bits & 1 ? hi.x : lo.x, bits & 2 ? hi.y : lo.y, bits & 4 ? hi.z : lo.z);
}

/// The capsule through two corners that differ along one axis only.
float EnterEdge(Vec3 c, Vec3 d, Vec3 lo, Vec3 hi, int first, int second, float r) {
  int k = (first ^ second) == 1 ? 0 : (first ^ second) == 2 ? 1 : 2;
  Vec3 a = Corner(lo, hi, first), b = Corner(lo, hi, second);
  if (a[k] > b[k]) std::swap(a, b);
  return EnterEdgeCapsule(c, d, a, b, k, r);
}

/// The moving point c + t d, t in [0, 1], against the box [lo, hi] grown by r with rounded edges.
float EnterRoundedBox(Vec3 c, Vec3 d, Vec3 lo, Vec3 hi, float r) {
  // First the box grown by r with sharp edges: where the point enters it tells which part of the
  // rounded box it meets first.
  std::optional<SegmentSpan> inGrown = SegmentInBox(c, d, lo - Vec3(r), hi + Vec3(r));
  if (!inGrown) return NoHit;
  float enter = inGrown->enter;
  Vec3 p = c + enter * d;
  int below = 0, above = 0;
  for (int i = 0; i < 3; ++i) {
    if (p[i] < lo[i]) below |= 1 << i;
    if (p[i] > hi[i]) above |= 1 << i;
  }
  int outside = below | above;
  int outsideCount = (outside & 1) + ((outside >> 1) & 1) + ((outside >> 2) & 1);
  if (outsideCount <= 1) return enter;  // a face: the grown box is the rounded box there
  if (outsideCount == 2) {
    // An edge: the corners at its two ends differ along the one axis inside.
    int inside = 7 ^ outside;
    return EnterEdge(c, d, lo, hi, above, above | inside, r);
  }
  // A corner: the first of the three edges that meet there.
  return std::min({EnterEdge(c, d, lo, hi, above, above ^ 1, r), EnterEdge(c, d, lo, hi, above, above ^ 2, r),
                   EnterEdge(c, d, lo, hi, above, above ^ 4, r)});
}

}  // namespace

std::optional<SweepHit> SweepCapsuleBox(const AxisCapsule& capsule, Vec3 motion, Vec3 boxMin, Vec3 boxMax) {
  // The capsule touches the box where its centre touches the box stretched by the half segment
  // along the capsule's axis and rounded by its radius.
  Vec3 stretch(0.0f);
  stretch[capsule.axis] = capsule.halfSegment;
  Vec3 lo = boxMin - stretch, hi = boxMax + stretch;
  float t = EnterRoundedBox(capsule.center, motion, lo, hi, capsule.radius);
  if (t == NoHit) return std::nullopt;

  SweepHit hit;
  hit.fraction = t;
  Vec3 p = capsule.center + t * motion;
  Vec3 nearest = glm::clamp(p, lo, hi);
  Vec3 away = p - nearest;
  float distance = glm::length(away);
  if (distance > 1e-6f * std::max(1.0f, capsule.radius)) {
    hit.normal = away / distance;
  } else {
    // The segment's centre is inside the stretched box: out through the nearest face.
    float best = NoHit;
    for (int i = 0; i < 3; ++i) {
      float toLow = p[i] - lo[i], toHigh = hi[i] - p[i];
      if (toLow < best) {
        best = toLow;
        hit.normal = Vec3(0.0f);
        hit.normal[i] = -1.0f;
      }
      if (toHigh < best) {
        best = toHigh;
        hit.normal = Vec3(0.0f);
        hit.normal[i] = 1.0f;
      }
    }
  }
  // Back from the stretched box to the box itself: along the axis the nearest point of the
  // segment decides where on the box they touch.
  hit.point = glm::clamp(nearest, boxMin, boxMax);
  return hit;
}

}  // namespace crumble::host
