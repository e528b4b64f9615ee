// CanvasUtilities: screen positions of world points, the screen's bounds, a world point in an overlay
// rectangle, and the UI group of a button or rectangle.
#include "util/canvas_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/camera.h"
#include "host/engine.h"
#include "host/ui/button.h"
#include "host/ui/canvas.h"
#include "host/ui/rect_transform.h"
#include "host/ui/ui_group.h"

namespace crumble {
namespace {

// `point` is a screen position whose z is the distance in front of the camera, negative when
// behind it. `angle` is in radians, as atan2 gives it.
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
  // `s` and `angle` are both written by the call, so `s` is a copy of the parameter. The centre is
  // (500, 1000) and the half sizes are 95 % of it, which puts the border at x 25 to 975 and y 50
  // to 1950.
  CanvasUtilities::ScreenPositionToBounds(s, angle, Vec3(500, 1000, 0), Vec3(475, 950, 0));
  EXPECT_NEAR(s.x, c.expected.x, 0.01);
  EXPECT_NEAR(s.y, c.expected.y, 0.01);
  EXPECT_NEAR(s.z, c.expected.z, 1e-6);
  EXPECT_NEAR(angle, c.angle, 1e-5);
}

// Top: the offset (500, 2000) reaches y + 950 first, at x = 950 / 4 = 237.5, so 737.5. Behind: the
// offset (1500, 500) is mirrored to (-1500, -500), meets the left side at x = 25, and y falls by
// 475 / 3 = 158.333 to 841.667. In each case z ends as 0.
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
  // The calls below take no screen size; they use the one this engine was built with, so it has to
  // stay alive through the test.
  host::Engine engine(options);
  EXPECT_FALSE(CanvasUtilities::IsOnScreen({0, 10, 5}));
  EXPECT_FALSE(CanvasUtilities::IsOnScreen({10, 10, 0}));
  EXPECT_TRUE(CanvasUtilities::IsOnScreen({10, 10, 0.1f}));
  EXPECT_FALSE(CanvasUtilities::IsOnScreen({100, 10, 1}));
  EXPECT_EQ(CanvasUtilities::ScreenCenter(), Vec3(50, 100, 0));
  // The factor scales the centre, half the screen, and not the full width and height: 0.5 × (50,
  // 100).
  EXPECT_EQ(CanvasUtilities::ScreenBounds(0.5f), Vec3(25, 50, 0));
}

TEST(CanvasUtilitiesTest, ScreenPositionOfTheCameraProjection) {
  host::Engine engine;
  host::SceneObject* o = engine.CreateObject("camera");
  auto* camera = o->AddComponent<host::Camera>();
  // The camera stands at the origin and looks along +z, so this point is on its axis and lands in
  // the middle of the screen. The returned z is the distance ahead.
  Vec3 ahead = CanvasUtilities::GetScreenPosition(*camera, {0, 0, 10});
  EXPECT_NEAR(ahead.x, engine.ScreenWidth() / 2.0f, 0.01);
  EXPECT_NEAR(ahead.y, engine.ScreenHeight() / 2.0f, 0.01);
  EXPECT_NEAR(ahead.z, 10, 1e-4);
  EXPECT_LT(CanvasUtilities::GetScreenPosition(*camera, {0, 0, -4}).z, 0.0f);
  EXPECT_GT(CanvasUtilities::GetScreenPosition(*camera, {1, 1, 10}).y, ahead.y) << "y grows upwards";
}

TEST(CanvasUtilitiesUi, AWorldPointLandsInTheRectanglesOwnSpace) {
  host::Engine engine;  // 540 x 960 pixels: half a pixel per canvas unit
  host::SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<host::ui::Canvas>();
  auto* centred = engine.CreateObject("Centred", root)->AddComponent<host::ui::RectTransform>();
  auto* corner = engine.CreateObject("Corner", root)->AddComponent<host::ui::RectTransform>();
  // With anchors and pivot at zero the rectangle's origin is the canvas's lower left corner, while
  // the other one has its origin in the middle.
  corner->AnchorMin = corner->AnchorMax = corner->Pivot = Vec2(0.0f);
  EXPECT_EQ(CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0, 0, 10), *centred), Vec2(0.0f)) << "no camera";

  engine.CreateObject("Camera")->AddComponent<host::Camera>();
  Vec2 ahead = CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0, 0, 10), *centred);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
  EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
  Vec2 fromCorner = CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0, 0, 10), *corner);
  // The middle of the screen is pixel (270, 480); at half a pixel per unit that is (540, 960) from
  // the corner.
  EXPECT_NEAR(fromCorner.x, 540.0f, 1e-2f);
  EXPECT_NEAR(fromCorner.y, 960.0f, 1e-2f);
  EXPECT_GT(CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(1, 1, 10), *centred).y, 0.0f) << "up is up";

  // A scale of zero cannot be inverted to get back into the rectangle's space, so zero is the
  // agreed answer.
  centred->Scale = Vec2(0.0f);
  EXPECT_EQ(CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0, 0, 10), *centred), Vec2(0.0f))
      << "a rectangle without area";
}

TEST(CanvasUtilitiesUi, TheUiGroupOfAnObjectIsFoundOrAddedOnce) {
  host::Engine engine;
  host::SceneObject* object = engine.CreateObject("Button");
  auto* button = object->AddComponent<host::ui::Button>();
  auto* rect = object->AddComponent<host::ui::RectTransform>();
  host::ui::UiGroup* group = CanvasUtilities::GetOrCreateUiGroup(*button);
  ASSERT_NE(group, nullptr);
  // The first call went through the button and this one goes through the rectangle; both sit on
  // one object and must share one group.
  EXPECT_EQ(CanvasUtilities::GetOrCreateUiGroup(*rect), group);
  EXPECT_EQ(object->GetComponents<host::ui::UiGroup>().size(), 1u);
}

}  // namespace
}  // namespace crumble
