// The closed-form sweep of a capsule against a box, against a slow reference that knows nothing of
// faces, edges and corners: the capsule's distance to the box along the move, minimised by search.
#include "host/physics/capsule_box_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace crumble::host {
namespace {

float PointBoxDistance(Vec3 p, Vec3 lo, Vec3 hi) { return glm::length(p - glm::clamp(p, lo, hi)); }

/// Minimum of a convex function on [a, b] by golden-section search.
template <class F>
float ConvexMinimum(F f, float a, float b, float* at = nullptr) {
  constexpr float Ratio = 0.618034f;
  for (int i = 0; i < 40; ++i) {
    float m1 = b - Ratio * (b - a), m2 = a + Ratio * (b - a);
    if (f(m1) < f(m2))
      b = m2;
    else
      a = m1;
  }
  if (at) *at = 0.5f * (a + b);
  return f(0.5f * (a + b));
}

/// The capsule's gap to the box after moving `t` of the motion (negative: overlap depth, roughly).
float Gap(const AxisCapsule& c, Vec3 motion, Vec3 lo, Vec3 hi, float t) {
  Vec3 axis(0.0f);
  axis[c.axis] = 1.0f;
  Vec3 center = c.center + t * motion;
  float segmentDistance = ConvexMinimum([&](float s) { return PointBoxDistance(center + s * axis, lo, hi); },
                                        -c.halfSegment, c.halfSegment);
  return segmentDistance - c.radius;
}

/// The first fraction at which the gap closes, or -1 when it never does. The gap is convex along
/// the move, so it closes before its minimum or not at all.
float ReferenceFraction(const AxisCapsule& c, Vec3 motion, Vec3 lo, Vec3 hi) {
  auto gap = [&](float t) { return Gap(c, motion, lo, hi, t); };
  if (gap(0.0f) <= 0.0f) return 0.0f;
  float lowest = 0.0f;
  if (ConvexMinimum(gap, 0.0f, 1.0f, &lowest) > 0.0f) return -1.0f;
  float a = 0.0f, b = lowest;
  for (int i = 0; i < 40; ++i) {
    float m = 0.5f * (a + b);
    (gap(m) > 0.0f ? a : b) = m;
  }
  return b;
}

TEST(CapsuleBoxSweep, FacesEdgesAndCornersAreMetWhereTheCapsuleFirstTouches) {
  const Vec3 lo(0.0f), hi(0.1f);
  struct Case {
    const char* what;
    AxisCapsule capsule;
    Vec3 motion;
    float fraction;  // -1: no touch
    Vec3 normal;
  };
  const Case cases[] = {
      {"falls onto the top", {{0.05f, 1.0f, 0.05f}, 1, 0.4f, 0.2f}, {0, -1, 0}, 0.3f, {0, 1, 0}},
      {"walks into a side", {{-0.5f, 0.05f, 0.05f}, 1, 0.4f, 0.2f}, {1, 0, 0}, 0.3f, {-1, 0, 0}},
      {"lying, rolls into a side", {{0.05f, 0.05f, -1.0f}, 2, 0.3f, 0.1f}, {0, 0, 1}, 0.6f, {0, 0, -1}},
      {"passes beside", {{-0.5f, 0.05f, 0.5f}, 1, 0.4f, 0.2f}, {1, 0, 0}, -1.0f, {}},
      {"stops short", {{-1.0f, 0.05f, 0.05f}, 1, 0.4f, 0.2f}, {0.5f, 0, 0}, -1.0f, {}},
      {"sunk a little, moves out", {{0.05f, 0.69f, 0.05f}, 1, 0.4f, 0.2f}, {0, 1, 0}, 0.0f, {0, 1, 0}},
      {"sunk a little, moves in", {{0.05f, 0.69f, 0.05f}, 1, 0.4f, 0.2f}, {0.1f, -1, 0}, 0.0f, {0, 1, 0}},
      // A sphere of radius 0.1 dropping beside the top edge along x (0.05 from it across) touches
      // it when its centre is sqrt(0.1² - 0.05²) above it; beside the corner, 0.05 off in x and z,
      // sqrt(0.1² - 2 × 0.05²) above it.
      {"sphere onto an edge", {{0.05f, 1.0f, 0.15f}, 1, 0.0f, 0.1f}, {0, -1, 0}, 0.81340f, {0, 0.86603f, 0.5f}},
      {"sphere onto a corner", {{0.15f, 1.0f, 0.15f}, 1, 0.0f, 0.1f}, {0, -1, 0}, 0.82929f, {0.5f, 0.70711f, 0.5f}},
      {"capsule slanting past a corner", {{0.3f, 0.5f, 0.3f}, 1, 0.2f, 0.15f}, {-0.4f, -0.6f, -0.3f}, -2.0f, {}},
      {"no motion, apart", {{0.5f, 0.5f, 0.5f}, 1, 0.1f, 0.1f}, {0, 0, 0}, -1.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<SweepHit> hit = SweepCapsuleBox(c.capsule, c.motion, lo, hi);
    float reference = ReferenceFraction(c.capsule, c.motion, lo, hi);
    if (c.fraction == -1.0f) {
      EXPECT_FALSE(hit.has_value());
      EXPECT_EQ(reference, -1.0f);
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->fraction, reference, 1e-4f);
    if (c.fraction >= 0.0f) {
      EXPECT_NEAR(hit->fraction, c.fraction, 1e-4f);
      EXPECT_LT(glm::length(hit->normal - c.normal), 1e-3f);
    }
    // The point is on the box, and the capsule there is as far from it as its radius.
    EXPECT_NEAR(PointBoxDistance(hit->point, lo, hi), 0.0f, 1e-5f);
    if (hit->fraction > 0.0f) {
      EXPECT_NEAR(Gap(c.capsule, c.motion, lo, hi, hit->fraction), 0.0f, 1e-4f);
    }
  }
}

TEST(CapsuleBoxSweep, RandomMovesAgreeWithTheSlowReference) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-0.6f, 0.6f), size(0.02f, 0.3f);
  const Vec3 lo(-0.05f, -0.1f, -0.05f), hi(0.05f, 0.1f, 0.15f);
  int hits = 0, misses = 0;
  for (int i = 0; i < 800; ++i) {
    AxisCapsule capsule;
    capsule.center = Vec3(place(random), place(random), place(random));
    capsule.axis = int(random() % 3);
    capsule.halfSegment = i % 4 == 0 ? 0.0f : size(random);
    capsule.radius = size(random);
    Vec3 motion = 2.0f * Vec3(place(random), place(random), place(random));
    SCOPED_TRACE(i);
    float reference = ReferenceFraction(capsule, motion, lo, hi);
    std::optional<SweepHit> hit = SweepCapsuleBox(capsule, motion, lo, hi);
    // A move that only grazes the box within the reference's precision may count either way.
    if (reference < 0.0f) {
      float lowest = 0.0f;
      float closest = ConvexMinimum([&](float t) { return Gap(capsule, motion, lo, hi, t); }, 0.0f, 1.0f, &lowest);
      if (hit) {
        EXPECT_LT(closest, 1e-4f) << "a hit where the capsule never comes within reach";
      }
      misses += hit ? 0 : 1;
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << "reference touches at " << reference;
    EXPECT_NEAR(hit->fraction, reference, 2e-4f / std::max(1e-3f, glm::length(motion)) + 1e-4f);
    EXPECT_NEAR(glm::length(hit->normal), 1.0f, 1e-4f);
    EXPECT_NEAR(PointBoxDistance(hit->point, lo, hi), 0.0f, 1e-5f);
    if (hit->fraction > 0.0f) {
      EXPECT_LE(glm::dot(hit->normal, motion), 1e-5f) << "a touch on the way in faces the move";
      // The normal points from the point on the box to the capsule's nearest point.
      Vec3 center = capsule.center + hit->fraction * motion;
      Vec3 axis(0.0f);
      axis[capsule.axis] = 1.0f;
      float s = glm::clamp(glm::dot(hit->point - center, axis), -capsule.halfSegment, capsule.halfSegment);
      Vec3 nearest = center + s * axis;
      EXPECT_NEAR(glm::length(nearest - hit->point), capsule.radius, 2e-4f);
    }
    ++hits;
  }
  // The table covers both outcomes many times over.
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
}

}  // namespace
}  // namespace crumble::host
