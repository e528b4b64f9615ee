#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "host/physics/object_grid.h"
#include "host/physics/physics_object.h"

namespace crumble::host {
namespace {

std::unique_ptr<PhysicsObject> SmallBox(Vec3 position) {
  auto o = std::make_unique<PhysicsObject>();
  ShapeDesc shape;
  shape.size = Vec3(0.1f);
  o->SetShape(shape);
  o->SetPose(position, Quat(1, 0, 0, 0));
  return o;
}

TEST(ObjectGridTest, QueriesBeyondTheAddressableCellsAreClampedNotOverflowed) {
  ObjectGrid grid(0.3f);
  std::vector<std::unique_ptr<PhysicsObject>> objects;
  for (Vec3 p : {Vec3(0.0f), Vec3(5.0f, 1.0f, -3.0f), Vec3(-200.0f, 0.0f, 40.0f)}) {
    objects.push_back(SmallBox(p));
    grid.Insert(*objects.back());
  }
  auto count = [&](Vec3 lo, Vec3 hi) {
    int seen = 0;
    grid.ForEachNear(lo, hi, [&](const ObjectGrid::Entry&) { ++seen; });
    return seen;
  };
  const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
  // Boxes of a body with a negative size power, of a radius of 1e30, of infinity: each spans more
  // cells than a 32-bit index holds, which the sanitizer reports as an overflow unless clamped.
  EXPECT_EQ(count(Vec3(-huge), Vec3(huge)), 3);
  EXPECT_EQ(count(Vec3(-inf), Vec3(inf)), 3);
  EXPECT_GE(count(Vec3(-huge, -1.0f, -1.0f), Vec3(huge, 1.0f, 1.0f)), 1) << "a wide slab through the origin";
  EXPECT_EQ(count(Vec3(1e9f), Vec3(2e9f)), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(count(Vec3(nan), Vec3(1.0f)), 0) << "not a box at all";
  EXPECT_GE(count(Vec3(-0.5f), Vec3(0.5f)), 1);
  for (auto& o : objects) grid.Remove(*o);
}

}  // namespace
}  // namespace crumble::host
