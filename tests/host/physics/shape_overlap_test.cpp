// Exact overlap tests of boxes, spheres and capsules, in both orders.
#include "host/physics/shape_overlap.h"

#include <gtest/gtest.h>

namespace crumble::host {
namespace {

TEST(PhysicsShapeOverlap, TableOfShapePairs) {
  Quat none(1, 0, 0, 0);
  Quat turned = glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0));
  // A capsule's ends reach halfSegment + radius = 0.5 + 0.25 = 0.75 from its centre along axis 1,
  // which is y. So in the box case the capsule centred at y = 1.25 ends exactly on the box top at
  // 0.5.
  WorldShape capsule;
  capsule.kind = ShapeKind::Capsule;
  capsule.radius = 0.25f;
  capsule.halfSegment = 0.5f;
  capsule.axis = 1;
  auto capsuleAt = [&](Vec3 c) {
    WorldShape s = capsule;
    s.center = c;
    return s;
  };
  struct Case {
    const char* what;
    WorldShape a, b;
    bool overlap;
  };
  // Touching counts as overlap, so shapes at exactly zero distance expect true. The near misses
  // have overlapping bounds: the sphere at (0.9, 0.9) is sqrt(0.32) = 0.57 from the box edge, more
  // than its radius 0.5. The box turned by 45 degrees reaches 0.707 along x, so at 1.2 its bounds
  // start at 0.493, inside the other box, yet the shapes stay apart along the diagonal.
  const Case cases[] = {
      {"sphere touching a box face", MakeSphere({1.0f, 0, 0}, 0.5f), MakeBox({0, 0, 0}, Vec3(0.5f), none), true},
      {"sphere off a box corner", MakeSphere({0.9f, 0.9f, 0}, 0.5f), MakeBox({0, 0, 0}, Vec3(0.5f), none), false},
      {"sphere inside a box", MakeSphere({0.1f, 0, 0}, 0.05f), MakeBox({0, 0, 0}, Vec3(0.5f), none), true},
      {"boxes sharing a face", MakeBox({1, 0, 0}, Vec3(0.5f), none), MakeBox({0, 0, 0}, Vec3(0.5f), none), true},
      {"turned box in the gap of the bounds", MakeBox({1.2f, 0, 1.2f}, Vec3(0.5f), turned),
       MakeBox({0, 0, 0}, Vec3(0.5f), none), false},
      {"turned box reaching in with its corner", MakeBox({1.15f, 0, 0}, Vec3(0.5f), turned),
       MakeBox({0, 0, 0}, Vec3(0.5f), none), true},
      {"capsule end on a box", capsuleAt({0, 1.25f, 0}), MakeBox({0, 0, 0}, Vec3(0.5f), none), true},
      {"capsule beside a box corner", capsuleAt({0.75f, 0, 0.75f}), MakeBox({0, 0, 0}, Vec3(0.5f), none), false},
      {"capsule side on a sphere", capsuleAt({0, 0, 0}), MakeSphere({0.5f, 0.4f, 0}, 0.25f), true},
      {"parallel capsules apart", capsuleAt({0, 0, 0}), capsuleAt({0.6f, 0.2f, 0}), false},
      {"parallel capsules touching", capsuleAt({0, 0, 0}), capsuleAt({0.5f, 0.9f, 0}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap) << c.what;
    // The swapped call can take another path for a mixed pair, so both orders must agree.
    EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
  }
}

}  // namespace
}  // namespace crumble::host
