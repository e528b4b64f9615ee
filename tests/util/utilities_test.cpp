/*
 * Checks small helpers for the screen, curves, hashes, vectors, constraints and bounding boxes
 * against values worked out by hand. The static helpers are called directly, while those that are
 * components are attached to objects of an engine that each test builds for itself. Where the
 * result depends on the engine's update, a frame has to run before it is read; the bounding box
 * helpers are refreshed by an explicit call instead. The border cases share one parameterised
 * test, and no test relies on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/camera.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "host/position_constraint.h"
#include "util/bezier.h"
#include "util/bounding_box.h"
#include "util/canvas_utilities.h"
#include "util/custom_math_utilities.h"
#include "util/hashed_string_parameter.h"
#include "util/position_constraint_helper.h"

namespace crumble {
namespace {

// One row of the border table: the screen point given, the border point wanted and the direction
// in radians. `name` becomes part of the test's name, so it has to be alphanumeric.
struct BoundsCase {
  const char* name;
  Vec3 point;
  Vec3 expected;
  float angle;
};

class ScreenPositionToBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ScreenPositionToBoundsTest, LandsOnTheBorderAlongTheDirection) {
  const BoundsCase& c = GetParam();
  Vec3 s = c.point;
  float angle = 0.0f;
  // The call overwrites both `s` and `angle`. The last two arguments are the centre and the half
  // sizes of the border, so x stays within 500 ± 475 and y within 1000 ± 950.
  CanvasUtilities::ScreenPositionToBounds(s, angle, Vec3(500, 1000, 0), Vec3(475, 950, 0));
  EXPECT_NEAR(s.x, c.expected.x, 0.01);
  EXPECT_NEAR(s.y, c.expected.y, 0.01);
  EXPECT_NEAR(s.z, c.expected.z, 1e-6);
  EXPECT_NEAR(angle, c.angle, 1e-5);
}

// Right: the offset (1500, 0) is cut to 475, giving x = 975 and angle 0. A point with negative z
// is reflected through the centre first, so the one to the upper right leaves at the lower left.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenPositionToBoundsTest,
    ::testing::Values(BoundsCase{"Right", {2000, 1000, 3}, {975, 1000, 0}, 0.0f},
                      BoundsCase{"Top", {1000, 3000, 3}, {737.5f, 1950, 0}, std::atan2(2000.0f, 500.0f)},
                      BoundsCase{"Behind", {2000, 1500, -3}, {25, 841.667f, 0}, std::atan2(-500.0f, -1500.0f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasUtilitiesTest, OnScreenNeedsStrictlyInsideAndInFront) {
  host::EngineOptions options;
  options.screenWidth = 100;
  options.screenHeight = 200;
  host::Engine engine(options);
  // The edges themselves count as outside: x = 0 fails here and x = 100 below, on a screen 100
  // wide. A depth of exactly 0 fails too.
  EXPECT_FALSE(CanvasUtilities::IsOnScreen({0, 10, 5}));
  EXPECT_FALSE(CanvasUtilities::IsOnScreen({10, 10, 0}));
  EXPECT_TRUE(CanvasUtilities::IsOnScreen({10, 10, 0.1f}));
  EXPECT_FALSE(CanvasUtilities::IsOnScreen({100, 10, 1}));
  EXPECT_EQ(CanvasUtilities::ScreenCenter(), Vec3(50, 100, 0));
  EXPECT_EQ(CanvasUtilities::ScreenBounds(0.5f), Vec3(25, 50, 0));
}

TEST(CanvasUtilitiesTest, ScreenPositionOfTheCameraProjection) {
  host::Engine engine;
  host::SceneObject* o = engine.CreateObject("camera");
  auto* camera = o->AddComponent<host::Camera>();
  Vec3 ahead = CanvasUtilities::GetScreenPosition(*camera, {0, 0, 10});
  EXPECT_NEAR(ahead.x, engine.ScreenWidth() / 2.0f, 0.01);
  EXPECT_NEAR(ahead.y, engine.ScreenHeight() / 2.0f, 0.01);
  EXPECT_NEAR(ahead.z, 10, 1e-4);
  // A point behind the camera keeps a negative z, which is how callers can tell it from one in
  // front.
  EXPECT_LT(CanvasUtilities::GetScreenPosition(*camera, {0, 0, -4}).z, 0.0f);
  EXPECT_GT(CanvasUtilities::GetScreenPosition(*camera, {1, 1, 10}).y, ahead.y) << "y grows upwards";
}

TEST(BezierTest, ClampsAndBlends) {
  Vec3 p0(0, 0, 0), p1(2, 4, 0), p2(4, 0, 8);
  // Parameters outside 0 to 1 give the end points themselves, without running on past them.
  EXPECT_EQ(Bezier::GetPoint(p0, p1, p2, -1), p0);
  EXPECT_EQ(Bezier::GetPoint(p0, p1, p2, 2), p2);
  // At 0.5 the weights (1 - t)², 2t(1 - t) and t² are 0.25, 0.5 and 0.25, so the point is (2, 2,
  // 2). These values are exact in binary, which allows a comparison without tolerance.
  EXPECT_EQ(Bezier::GetPoint(p0, p1, p2, 0.5f), 0.25f * p0 + 0.5f * p1 + 0.25f * p2);
}

TEST(HashedStringParameterTest, HashesOnceAndSeparatesRegistries) {
  auto make = [](HashType type) {
    HashedStringParameter p;
    p.ParameterString = "Attack";
    p.Type = type;
    return p;
  };
  HashedStringParameter animator = make(HashType::ANIMATOR);
  HashedStringParameter shader = make(HashType::SHADER);
  EXPECT_NE(animator.ParameterHash(), 0);
  EXPECT_EQ(animator.ParameterHash(), animator.ParameterHash());
  // The text is the same in both, so only the type can make the difference.
  EXPECT_NE(animator.ParameterHash(), shader.ParameterHash());
  HashedStringParameter unknown = make(static_cast<HashType>(7));
  EXPECT_EQ(unknown.ParameterHash(), 0);
}

TEST(CustomMathUtilitiesTest, NoZMatrixKeepsXAndZ) {
  // Setup comes before the matrix is read.
  CustomMathUtilities::Setup();
  Vec4 v = CustomMathUtilities::NoZMatrix() * Vec4(1, 2, 3, 4);
  // The input has four different non-zero parts, so a swapped or kept component would show.
  EXPECT_EQ(v, Vec4(1, 0, 3, 0));
}

TEST(PositionConstraintHelperTest, FollowsExactlyOneSource) {
  host::Engine engine;
  host::SceneObject* a = engine.CreateObject("a");
  host::SceneObject* b = engine.CreateObject("b");
  a->GetTransform().SetPosition({1, 0, 0});
  b->GetTransform().SetPosition({9, 0, 0});
  host::SceneObject* follower = engine.CreateObject("follower");
  auto* constraint = follower->AddComponent<host::PositionConstraint>();
  // Both sources start with full weight, so the first frame places the follower at (1 + 9) / 2 =
  // 5.
  constraint->Sources = {{host::Ref<host::Transform>(&a->GetTransform()), 1.0f},
                         {host::Ref<host::Transform>(&b->GetTransform()), 1.0f}};
  auto* helper = follower->AddComponent<PositionConstraintHelper>();
  helper->Constraint = constraint;
  engine.RunFrame();
  EXPECT_EQ(follower->GetTransform().Position(), Vec3(5, 0, 0));
  // The helper is given the transform to follow, not its index in the list. The new position
  // appears only after the next frame.
  helper->SetOnlyOneSource(b->GetTransform());
  engine.RunFrame();
  EXPECT_EQ(follower->GetTransform().Position(), Vec3(9, 0, 0));
}

TEST(BoundingBoxTest, SetSizeAndUpdateFromRenderers) {
  host::Engine engine;
  host::SceneObject* o = engine.CreateObject("body");
  o->GetTransform().SetPosition({1, 2, 3});
  auto* box = o->AddComponent<BoundingBox>();
  box->SetSize(2);
  EXPECT_EQ(box->Bounds().center, Vec3(1, 2, 3));
  EXPECT_EQ(box->Bounds().extents, Vec3(1, 1, 1));

  // With no renderer below the body, the size of 2 set earlier is dropped and the box shrinks to a
  // point.
  box->UpdateBoundingBox();
  EXPECT_EQ(box->Bounds().center, Vec3(1, 2, 3));
  EXPECT_EQ(box->Bounds().extents, Vec3(0, 0, 0)) << "no renderers: a zero box at the object";

  host::SceneObject* far = engine.CreateObject("far", o);
  far->SetActive(false);  // inactive renderers count too
  // The position is in world space although the object is a child: the box ends at x = 12, which
  // is 11 plus the extent of 1.
  far->GetTransform().SetPosition({11, 2, 3});
  far->AddComponent<host::MeshFilter>()->GetMesh().SetBounds(Aabb{Vec3(0), Vec3(1)});
  far->AddComponent<host::MeshRenderer>();
  box->UpdateBoundingBox();
  // The minimum x comes from the body at 1, while y and z come from the mesh, 2 - 1 and 3 - 1.
  EXPECT_EQ(box->Bounds().Min(), Vec3(1, 1, 2));
  EXPECT_EQ(box->Bounds().Max(), Vec3(12, 3, 4));
}

TEST(BoundingBoxTest, InspectionAidsShowTheRendererBounds) {
  host::Engine engine;
  host::SceneObject* o = engine.CreateObject("body");
  o->GetTransform().SetPosition({1, 2, 3});
  auto* visualizer = o->AddComponent<BoundingBoxVisualizer>();
  // With nothing to show, the call leaves the reference empty and the size at zero.
  visualizer->Validate();
  EXPECT_FALSE(visualizer->meshRenderer) << "no renderer to show";
  EXPECT_EQ(visualizer->bounds, Vec3(0.0f));

  host::SceneObject* child = engine.CreateObject("shell", o);
  child->SetActive(false);
  child->AddComponent<host::MeshFilter>()->GetMesh().SetBounds(Aabb{Vec3(0), Vec3(1, 2, 3)});
  auto* renderer = child->AddComponent<host::MeshRenderer>();
  child->AddComponent<BoundsSizeDisplay>();
  visualizer->Validate();
  EXPECT_EQ(visualizer->meshRenderer.Get(), renderer) << "the first renderer below, inactive or not";
  // Extents of (1, 2, 3) are half sizes, so the full size is (2, 4, 6).
  EXPECT_EQ(visualizer->bounds, Vec3(2, 4, 6));
  EXPECT_EQ(child->GetComponent<BoundsSizeDisplay>()->Size(), renderer->WorldBounds());
}

}  // namespace
}  // namespace crumble
