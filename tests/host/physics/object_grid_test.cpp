/*
 * Checks the grid's box query from two sides: extreme query corners, and a randomised comparison
 * with a plain walk over the objects. Objects go in through Insert, are announced again through
 * Update once their pose or shape has changed, and are taken out with Remove before they are
 * destroyed. ForEachNear may hand over objects that do not touch the query, but it must hand over
 * each touching one, and none twice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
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
  // Counts visits, not distinct objects, so an object handed over twice would push the result
  // above 3.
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
  // Both corners lie far beyond the three boxes: clamping must not fold such a query back onto
  // cells that hold objects.
  EXPECT_EQ(count(Vec3(1e9f), Vec3(2e9f)), 0);
  // Comparisons with NaN are false, so this box has no usable order between its corners and must
  // find nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(count(Vec3(nan), Vec3(1.0f)), 0) << "not a box at all";
  EXPECT_GE(count(Vec3(-0.5f), Vec3(0.5f)), 1);
  for (auto& o : objects) grid.Remove(*o);
}

TEST(ObjectGridTest, EveryObjectTouchingAQueryIsVisitedOnceWhateverItsSizeAndAfterItMovesOrGrows) {
  // Voxel pieces, bodies and sensors of every size, some of them large, queried from everywhere
  // and checked against a walk over all of them.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> place(-3.0f, 3.0f), unit(0.0f, 1.0f);
  // About 60% are 0.1 pieces, 30% have edges from 0.2 to 1.0 and 10% from 1.5 to 3.5. The height
  // is 0.5 to 1.5 times the edge, so an edge of 2 gives a height between 1 and 3.
  auto randomSize = [&] {
    float pick = unit(random);
    float edge = pick < 0.6f ? 0.1f : pick < 0.9f ? 0.2f + 0.8f * unit(random) : 1.5f + 2.0f * unit(random);
    return Vec3(edge, edge * (0.5f + unit(random)), edge);
  };
  ObjectGrid grid(0.3f);
  std::vector<std::unique_ptr<PhysicsObject>> objects;
  for (int i = 0; i < 300; ++i) {
    auto o = std::make_unique<PhysicsObject>();
    ShapeDesc shape;
    shape.size = randomSize();
    o->SetShape(shape);
    o->SetPose(Vec3(place(random), place(random), place(random)), Quat(1, 0, 0, 0));
    grid.Insert(*o);
    objects.push_back(std::move(o));
  }
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int q = 0; q < 200; ++q) {
      Vec3 center(place(random), place(random), place(random));
      Vec3 half = 0.5f * randomSize();
      Vec3 lo = center - half, hi = center + half;
      std::map<const PhysicsObject*, int> visits;
      grid.ForEachNear(lo, hi, [&](const ObjectGrid::Entry& e) { ++visits[e.object]; });
      for (const auto& o : objects) {
        Aabb b = o->WorldBounds();
        // Inclusive on both sides: boxes that share just a face count as touching and must be
        // found.
        bool touches = glm::all(glm::lessThanEqual(b.Min(), hi)) && glm::all(glm::lessThanEqual(lo, b.Max()));
        auto it = visits.find(o.get());
        if (touches) {
          ASSERT_NE(it, visits.end()) << "query " << q << " missed an object of size " << o->HalfExtents().x;
        }
        // An untouched object may still turn up as a candidate, but at most once.
        if (it != visits.end()) {
          ASSERT_EQ(it->second, 1) << "visited twice";
        }
      }
    }
  };
  check("as placed");
  // Moved across cells, grown from a piece to a body and shrunk back, some taken out.
  for (size_t i = 0; i < objects.size(); ++i) {
    PhysicsObject& o = *objects[i];
    if (i % 3 == 0) {
      ShapeDesc shape;
      shape.size = randomSize();
      o.SetShape(shape);
    }
    o.SetPose(Vec3(place(random), place(random), place(random)), Quat(1, 0, 0, 0));
    // Comes after both the new shape and the new pose, so the grid is told once, about the final
    // bounds.
    grid.Update(o);
  }
  std::vector<std::unique_ptr<PhysicsObject>> kept;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Drops 60 of the 300. Each leaves the grid here and is destroyed only when the old vector is
    // replaced below.
    if (i % 5 == 0)
      grid.Remove(*objects[i]);
    else
      kept.push_back(std::move(objects[i]));
  }
  objects = std::move(kept);
  EXPECT_EQ(grid.Count(), int(objects.size()));
  check("after moving, growing and removing");
  for (auto& o : objects) grid.Remove(*o);
  EXPECT_EQ(grid.Count(), 0);
}

}  // namespace
}  // namespace crumble::host
