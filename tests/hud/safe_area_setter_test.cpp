#include "hud/safe_area_setter.h"

#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/ui/canvas.h"
#include "host/ui/device_screen.h"

namespace crumble {
namespace {

TEST(SafeAreaSetter, AnchorsFollowTheSafeAreaFromTheFirstFrameAndAfterEachChange) {
  host::Engine engine;  // 540 x 960
  host::SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<host::ui::Canvas>();
  host::SceneObject* object = engine.CreateObject("Safe Area", root);
  auto* rect = object->AddComponent<host::ui::RectTransform>();
  object->AddComponent<SafeAreaSetter>();
  engine.RunFrame();
  EXPECT_EQ(rect->AnchorMin, Vec2(0.0f));
  EXPECT_EQ(rect->AnchorMax, Vec2(1.0f));

  // A notch at the top, then the phone turned: the anchors follow in the next frame.
  host::ui::DeviceScreen::EmulateSafeArea(engine, host::ui::Rect{Vec2(0.0f), Vec2(540.0f, 864.0f)});
  engine.RunFrame();
  EXPECT_EQ(rect->AnchorMax, Vec2(1.0f, 0.9f));
  engine.SetScreenSize(960, 540);
  host::ui::DeviceScreen::EmulateSafeArea(engine, host::ui::Rect{Vec2(48.0f, 0.0f), Vec2(864.0f, 540.0f)});
  engine.RunFrame();
  EXPECT_EQ(rect->AnchorMin, Vec2(0.05f, 0.0f));
  EXPECT_EQ(rect->AnchorMax, Vec2(0.95f, 1.0f));

  // The window grows while the emulated area stays: the same pixels are smaller fractions now.
  engine.SetScreenSize(1920, 1080);
  engine.RunFrame();
  EXPECT_EQ(rect->AnchorMin, Vec2(0.025f, 0.0f));
  EXPECT_EQ(rect->AnchorMax, Vec2(0.475f, 0.5f));
}

}  // namespace
}  // namespace crumble
