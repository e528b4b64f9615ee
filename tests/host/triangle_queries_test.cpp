// Triangle–box overlap and the nearest triangle point, against independent references.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/triangle_queries.h"

namespace crumble::host {
namespace {

using glm::dvec3;

/// Reference overlap: clip the triangle by the six planes of the box; anything left overlaps.
bool ClippedOverlap(const Triangle3& t, dvec3 centre, dvec3 half) {
  std::vector<dvec3> polygon(t.begin(), t.end());
  for (int axis = 0; axis < 3; ++axis)
    for (double side : {-1.0, 1.0}) {
      double limit = centre[axis] + side * half[axis];
      std::vector<dvec3> kept;
      for (size_t i = 0; i < polygon.size(); ++i) {
        dvec3 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        double da = side * (limit - a[axis]), db = side * (limit - b[axis]);  // >= 0: inside
        if (da >= 0) kept.push_back(a);
        if ((da >= 0) != (db >= 0)) kept.push_back(a + (b - a) * (da / (da - db)));
      }
      polygon = kept;
      if (polygon.empty()) return false;
    }
  return true;
}

TEST(TriangleQueriesTest, OverlapAgreesWithClippingOnRandomTriangles) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
  int overlaps = 0;
  for (int i = 0; i < 20000; ++i) {
    Triangle3 t{dvec3(coordinate(rng), coordinate(rng), coordinate(rng)),
                dvec3(coordinate(rng), coordinate(rng), coordinate(rng)),
                dvec3(coordinate(rng), coordinate(rng), coordinate(rng))};
    if (i % 4 == 0) t[2] = t[0] + 0.37 * (t[1] - t[0]);  // no area: a segment
    bool expected = ClippedOverlap(t, dvec3(0.0), dvec3(0.5));
    ASSERT_EQ(TriangleBoxOverlap(t, dvec3(0.0), dvec3(0.5)), expected) << "case " << i;
    overlaps += expected;
  }
  EXPECT_GT(overlaps, 2000);
  EXPECT_LT(overlaps, 18000);
}

TEST(TriangleQueriesTest, TouchingCountsAsOverlap) {
  const dvec3 centre(0.5), half(0.5);
  // A face lying in the box's side, an edge along its edge, a corner on its corner.
  EXPECT_TRUE(TriangleBoxOverlap({dvec3(1, 0, 0), dvec3(1, 1, 0), dvec3(1, 0, 1)}, centre, half));
  EXPECT_TRUE(TriangleBoxOverlap({dvec3(0, 1, 1), dvec3(1, 1, 1), dvec3(0.5, 2, 2)}, centre, half));
  EXPECT_TRUE(TriangleBoxOverlap({dvec3(1, 1, 1), dvec3(2, 1, 1), dvec3(1, 2, 1)}, centre, half));
  EXPECT_FALSE(TriangleBoxOverlap({dvec3(1.001, 0, 0), dvec3(1.001, 1, 0), dvec3(1.001, 0, 1)}, centre, half));
  // Passing beside a corner: every box axis and the plane overlap, an edge axis separates.
  EXPECT_FALSE(TriangleBoxOverlap({dvec3(1.6, 0.5, -1), dvec3(0.5, 1.6, -1), dvec3(1.05, 1.05, 3)}, centre, half));
}

TEST(TriangleQueriesTest, ClosestPointIsTheNearestOfTheTriangle) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
  for (int i = 0; i < 300; ++i) {
    Triangle3 t{dvec3(coordinate(rng), coordinate(rng), coordinate(rng)),
                dvec3(coordinate(rng), coordinate(rng), coordinate(rng)),
                dvec3(coordinate(rng), coordinate(rng), coordinate(rng))};
    dvec3 p(2 * coordinate(rng), 2 * coordinate(rng), 2 * coordinate(rng));
    TrianglePoint nearest = ClosestPointOnTriangle(t, p);
    dvec3 w = nearest.Weights;
    EXPECT_NEAR(w.x + w.y + w.z, 1.0, 1e-9);
    EXPECT_GE(std::min({w.x, w.y, w.z}), -1e-12);
    EXPECT_LT(glm::distance(w.x * t[0] + w.y * t[1] + w.z * t[2], nearest.Point), 1e-9);
    // No point of a fine barycentric sampling is nearer.
    double best = glm::distance(nearest.Point, p);
    for (int a = 0; a <= 40; ++a)
      for (int b = 0; a + b <= 40; ++b) {
        dvec3 q = (double(a) * t[0] + double(b) * t[1] + double(40 - a - b) * t[2]) / 40.0;
        ASSERT_GE(glm::distance(q, p), best - 1e-9) << "case " << i;
      }
  }
}

}  // namespace
}  // namespace crumble::host
