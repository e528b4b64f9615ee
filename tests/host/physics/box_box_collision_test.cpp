// Box-box contacts from touching on: boxes a hair apart hold each other from the first step.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/physics/physics_test_support.h"
#include "host/physics/physics_world.h"

namespace crumble::host {
namespace {

constexpr float Step = 0.02f;

using test_support::Box;

TEST(BoxBoxCollision, AColumnOfPiecesAHairApartStandsFromTheFirstStep) {
  // Without contacts before overlap each piece fell freely until it had sunk into the one below,
  // the top one for several steps (a step of gravity alone is 0.2 m/s), and was then pushed out.
  for (float gap : {0.0f, 0.0002f, 0.0005f}) {
    SCOPED_TRACE(gap);
    PhysicsWorld world;
    world.SetRestSteps(0);  // the contacts alone
    auto base = Box({0, 0.05f, 0}, Vec3(0.1f), Motion::Fixed);
    world.Add(*base);
    std::vector<std::unique_ptr<PhysicsObject>> column;
    for (int i = 1; i <= 5; ++i) {
      column.push_back(Box({0, 0.05f + float(i) * (0.1f + gap), 0}, Vec3(0.1f), Motion::Simulated));
      world.Add(*column.back());
    }
    for (int step = 0; step < 30; ++step) {
      world.Step(Step);
      for (size_t i = 0; i < column.size(); ++i) {
        float start = 0.05f + float(i + 1) * (0.1f + gap);
        float y = column[i]->Position().y;
        // It may close the gaps below it, no more.
        ASSERT_GT(y, start - float(i + 1) * gap - 0.001f) << "piece " << i << " fell at step " << step;
        ASSERT_LT(y, start + 0.001f) << "piece " << i << " was pushed up at step " << step;
        ASSERT_LT(glm::length(column[i]->Velocity()), 0.15f) << "piece " << i << " at step " << step;
      }
    }
  }
}

TEST(BoxBoxCollision, BoxesApartDoNotTouchAndOverlappingOnesArePushedOutGently) {
  PhysicsWorld world;
  world.SetGravity(Vec3(0.0f));
  world.SetRestSteps(0);
  // A centimetre apart, flying towards each other: they meet and stop, neither passes the other.
  auto left = Box({-0.055f, 0, 0}, Vec3(0.1f), Motion::Simulated);
  auto right = Box({0.055f, 0, 0}, Vec3(0.1f), Motion::Simulated);
  // Sunk 5 mm into each other: they part without flying off.
  auto lower = Box({0, 0, 1}, Vec3(0.1f), Motion::Simulated);
  auto upper = Box({0, 0.095f, 1}, Vec3(0.1f), Motion::Simulated);
  for (PhysicsObject* o : {left.get(), right.get(), lower.get(), upper.get()}) world.Add(*o);
  world.Step(Step);
  EXPECT_FLOAT_EQ(left->Position().x, -0.055f) << "a centimetre apart, at rest, is no contact";
  left->SetVelocity({0.5f, 0, 0});
  right->SetVelocity({-0.5f, 0, 0});
  for (int i = 0; i < 20; ++i) world.Step(Step);
  EXPECT_LT(left->Position().x, right->Position().x - 0.099f);
  EXPECT_LT(glm::length(upper->Velocity() - lower->Velocity()), 0.5f);
  EXPECT_GT(upper->Position().y - lower->Position().y, 0.0995f);
}

}  // namespace
}  // namespace crumble::host
