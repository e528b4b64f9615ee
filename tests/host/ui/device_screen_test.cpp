/*
 * Checks the safe area an engine reports, whole or emulated, and the parsing of an area given as
 * text. An emulated area belongs to an engine and stays set through a resize until it is cleared.
 */
#include "host/ui/device_screen.h"

#include <gtest/gtest.h>

#include "host/engine.h"

namespace crumble::host::ui {
namespace {

TEST(DeviceScreen, TheSafeAreaIsTheWholeScreenUnlessEmulatedAndThenClippedToIt) {
  Engine engine;
  EXPECT_EQ(DeviceScreen::SafeArea(engine), (Rect{Vec2(0.0f), Vec2(540.0f, 960.0f)}));
  DeviceScreen::EmulateSafeArea(engine, Rect{Vec2(0.0f, 40.0f), Vec2(540.0f, 880.0f)});
  EXPECT_EQ(DeviceScreen::SafeArea(engine), (Rect{Vec2(0.0f, 40.0f), Vec2(540.0f, 880.0f)}));
  engine.SetScreenSize(400, 600);
  // The area would reach y 920 and x 540; cut at 600 and 400 it keeps 560 of height and 400 of
  // width.
  EXPECT_EQ(DeviceScreen::SafeArea(engine), (Rect{Vec2(0.0f, 40.0f), Vec2(400.0f, 560.0f)}));
  DeviceScreen::EmulateSafeArea(engine, std::nullopt);
  EXPECT_EQ(DeviceScreen::SafeArea(engine).size, Vec2(400.0f, 600.0f));
}

TEST(DeviceScreen, TheCommandLineAreaIsFourNonNegativeNumbers) {
  std::string error;
  auto area = DeviceScreen::ParseSafeArea("0,40,540,880", error);
  ASSERT_TRUE(area) << error;
  EXPECT_EQ(*area, (Rect{Vec2(0.0f, 40.0f), Vec2(540.0f, 880.0f)}));
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,0,10,10", "-1,0,10,10", "0,0,0,10", "0,0,10,nan", "0,0,1e9,10",
                          "0,0,10,10x", "0,,10,10"}) {
    SCOPED_TRACE(bad);
    // Cleared so that a message from the previous case cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(DeviceScreen::ParseSafeArea(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace crumble::host::ui
