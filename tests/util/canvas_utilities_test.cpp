// The UI operations of CanvasUtilities: a world point in an overlay rectangle, and the UI group of
// a button or rectangle.
#include "util/canvas_utilities.h"

#include <gtest/gtest.h>

#include "host/camera.h"
#include "host/engine.h"
#include "host/ui/button.h"
#include "host/ui/canvas.h"
#include "host/ui/rect_transform.h"
#include "host/ui/ui_group.h"

namespace crumble {
namespace {

TEST(CanvasUtilitiesUi, AWorldPointLandsInTheRectanglesOwnSpace) {
  host::Engine engine;  // 540 x 960 pixels: half a pixel per canvas unit
  host::SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<host::ui::Canvas>();
  auto* centred = engine.CreateObject("Centred", root)->AddComponent<host::ui::RectTransform>();
  auto* corner = engine.CreateObject("Corner", root)->AddComponent<host::ui::RectTransform>();
  corner->AnchorMin = corner->AnchorMax = corner->Pivot = Vec2(0.0f);
  EXPECT_EQ(CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0, 0, 10), *centred), Vec2(0.0f)) << "no camera";

  engine.CreateObject("Camera")->AddComponent<host::Camera>();
  Vec2 ahead = CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0, 0, 10), *centred);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
  EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
  Vec2 fromCorner = CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0, 0, 10), *corner);
  EXPECT_NEAR(fromCorner.x, 540.0f, 1e-2f);
  EXPECT_NEAR(fromCorner.y, 960.0f, 1e-2f);
  EXPECT_GT(CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(1, 1, 10), *centred).y, 0.0f) << "up is up";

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
  EXPECT_EQ(CanvasUtilities::GetOrCreateUiGroup(*rect), group);
  EXPECT_EQ(object->GetComponents<host::ui::UiGroup>().size(), 1u);
}

}  // namespace
}  // namespace crumble
