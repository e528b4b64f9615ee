// Switching a position constraint to follow one of its sources.
#include "util/position_constraint_helper.h"

#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/position_constraint.h"

namespace crumble {
namespace {

TEST(PositionConstraintHelperTest, FollowsExactlyOneSource) {
  host::Engine engine;
  host::SceneObject* a = engine.CreateObject("a");
  host::SceneObject* b = engine.CreateObject("b");
  a->GetTransform().SetPosition({1, 0, 0});
  b->GetTransform().SetPosition({9, 0, 0});
  host::SceneObject* follower = engine.CreateObject("follower");
  auto* constraint = follower->AddComponent<host::PositionConstraint>();
  // Equal weights pull the follower to the middle of x = 1 and x = 9, which is 5.
  constraint->Sources = {{host::Ref<host::Transform>(&a->GetTransform()), 1.0f},
                         {host::Ref<host::Transform>(&b->GetTransform()), 1.0f}};
  auto* helper = follower->AddComponent<PositionConstraintHelper>();
  helper->Constraint = constraint;
  // The constraint moves its object while a frame runs, so each check of the position needs a
  // frame before it.
  engine.RunFrame();
  EXPECT_EQ(follower->GetTransform().Position(), Vec3(5, 0, 0));
  helper->SetOnlyOneSource(b->GetTransform());
  engine.RunFrame();
  // Exactly 9 means that the first source has lost all its influence; any weight left on it would
  // pull x below 9.
  EXPECT_EQ(follower->GetTransform().Position(), Vec3(9, 0, 0));
}

}  // namespace
}  // namespace crumble
