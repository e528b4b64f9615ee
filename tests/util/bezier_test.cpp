// The quadratic curve that carries flying voxels into a body: clamped to its ends, blended between.
#include "util/bezier.h"

#include <gtest/gtest.h>

namespace crumble {
namespace {

TEST(BezierTest, ClampsAndBlends) {
  Vec3 p0(0, 0, 0), p1(2, 4, 0), p2(4, 0, 8);
  EXPECT_EQ(Bezier::GetPoint(p0, p1, p2, -1), p0);
  EXPECT_EQ(Bezier::GetPoint(p0, p1, p2, 2), p2);
  EXPECT_EQ(Bezier::GetPoint(p0, p1, p2, 0.5f), 0.25f * p0 + 0.5f * p1 + 0.25f * p2);
}

}  // namespace
}  // namespace crumble
