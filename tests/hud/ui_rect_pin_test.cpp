/*
 * Checks that a pinned UI rectangle follows a world object across the screen. The test places the
 * object in front of the main camera, runs a frame and reads the label's anchored position, then
 * moves and finally destroys the object.
 */
#include "hud/ui_rect_pin.h"

#include <gtest/gtest.h>

#include "host/camera.h"
#include "host/engine.h"
#include "host/ui/canvas.h"

namespace crumble {
namespace {

TEST(UiRectPin, KeepsTheTargetOverTheWorldPointLateInEachFrame) {
  host::Engine engine;
  engine.CreateObject("Camera")->AddComponent<host::Camera>();
  host::SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<host::ui::Canvas>();
  auto* parent = engine.CreateObject("Layer", root)->AddComponent<host::ui::RectTransform>();
  // The layer stretches over the whole canvas, so its centre is the screen's centre.
  parent->AnchorMin = Vec2(0.0f);
  parent->AnchorMax = Vec2(1.0f);
  parent->SizeDelta = Vec2(0.0f);
  auto* label = engine.CreateObject("Label", &parent->GameObject())->AddComponent<host::ui::RectTransform>();
  host::SceneObject* thing = engine.CreateObject("Thing");
  thing->GetTransform().SetPosition(Vec3(0, 0, 10));

  auto* pin = engine.CreateObject("Pin")->AddComponent<UiRectPin>();
  pin->PinTo = &thing->GetTransform();
  pin->Target = label;
  pin->Offset = Vec2(0.0f, 40.0f);
  engine.RunFrame();
  // The thing is straight ahead of the camera and projects to the screen's centre, leaving only
  // the offset of 40 upwards.
  EXPECT_NEAR(label->AnchoredPosition.x, 0.0f, 1e-2f);
  EXPECT_NEAR(label->AnchoredPosition.y, 40.0f, 1e-2f);

  thing->GetTransform().SetPosition(Vec3(1, 0, 10));
  engine.RunFrame();
  EXPECT_GT(label->AnchoredPosition.x, 10.0f);
  Vec2 corners[4];
  label->GetScreenCorners(corners);
  Vec3 screen = host::Camera::Main()->WorldToScreenPoint(Vec3(1, 0, 10));
  // Opposite corners average to the rectangle's centre. Only x is compared, because the offset
  // lifts the label in y.
  EXPECT_NEAR((corners[0].x + corners[2].x) * 0.5f, screen.x, 0.05f) << "the label is over the thing";

  engine.Destroy(thing);
  engine.RunFrame();
  // The position is taken one frame after the destruction, then compared over another frame
  // without a target.
  Vec2 kept = label->AnchoredPosition;
  engine.RunFrame();
  EXPECT_EQ(label->AnchoredPosition, kept) << "with nothing to follow it stays";
}

}  // namespace
}  // namespace crumble
