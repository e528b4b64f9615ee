#include <gtest/gtest.h>

#include <cmath>

#include "input/touch_input_fixture.h"

namespace crumble {
namespace {

struct ReleaseSwipe {
  const char* name;
  Vec2 delta;
  int frames;
  bool reported;
  Vec2 direction;
};

class ReleaseSwipeTest : public ::testing::TestWithParam<ReleaseSwipe> {};

// Slow enough strokes (a few pixels a frame) that no flash swipe fires: only the release decides.
TEST_P(ReleaseSwipeTest, ReportsStrokesNearAnAxisOnly) {
  testing::TouchInput touch;
  touch.swipes->flashSwipesMinDistance = 1e6f;
  const ReleaseSwipe& c = GetParam();
  touch.Stroke({300, 300}, Vec2(300, 300) + c.delta, c.frames);
  if (!c.reported) {
    EXPECT_TRUE(touch.swipesSeen.empty());
    return;
  }
  ASSERT_EQ(touch.swipesSeen.size(), 1u);
  EXPECT_NEAR(touch.swipesSeen[0].x, c.direction.x, 1e-6f);
  EXPECT_NEAR(touch.swipesSeen[0].y, c.direction.y, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseSwipeTest,
                         ::testing::Values(ReleaseSwipe{"Right", {100, 10}, 6, true, {1, 0}},
                                           ReleaseSwipe{"Up", {-20, 100}, 6, true, {0, 1}},
                                           ReleaseSwipe{"Left", {-100, 0}, 6, true, {-1, 0}},
                                           ReleaseSwipe{"Down", {5, -90}, 6, true, {0, -1}},
                                           ReleaseSwipe{"ExactlyDiagonal", {100, 100}, 6, false, {}},
                                           ReleaseSwipe{"TooFarFromAnAxis", {100, 60}, 6, false, {}},
                                           ReleaseSwipe{"TooShort", {40, 0}, 6, false, {}},
                                           ReleaseSwipe{"TooSlow", {100, 0}, 40, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SwipesDetectorTest, AFlickGivesOneSwipeEvenWhenLiftedAtOnce) {
  testing::TouchInput touch;
  // 30 px a frame: the flash swipe fires on the second move, the lift follows within 0.1 s.
  touch.Stroke({300, 300}, {390, 300}, 3);
  ASSERT_EQ(touch.swipesSeen.size(), 1u);
  EXPECT_NEAR(touch.swipesSeen[0].x, 1.0f, 1e-6f);
}

TEST(SwipesDetectorTest, ExactlyFortyFiveDegreesNeverFlashes) {
  testing::TouchInput touch;
  touch.Stroke({300, 300}, {420, 420}, 4);
  EXPECT_TRUE(touch.swipesSeen.empty());
}

TEST(SwipesDetectorTest, SlowDriftBelowTheFlashDistanceNeverTriggersAndRestingDrainsIt) {
  testing::TouchInput touch;
  touch.swipes->maxSwipeTime = 0.0f;  // no release swipes: only the flash test counts
  Vec2 at(300, 300);
  touch.Pointer().PressPointer(at);
  touch.Frames(1);
  auto drift = [&](float pixelsPerFrame, int frames) {
    for (int i = 0; i < frames; ++i) {
      at.x += pixelsPerFrame;
      touch.Pointer().MovePointer(at);
      touch.Frames(1);
    }
  };
  drift(0.5f, 90);  // 45 px, short of the 50 that make a flash test
  EXPECT_TRUE(touch.swipesSeen.empty());
  touch.Frames(480);  // 8 s at rest drain the accumulator at 5 px/s
  drift(10.0f, 4);    // 40 px more: 85 in all, yet not 50 gathered recently
  EXPECT_TRUE(touch.swipesSeen.empty());
  drift(10.0f, 2);  // 60 px recently: a flash swipe
  EXPECT_EQ(touch.swipesSeen.size(), 1u);
}

}  // namespace
}  // namespace crumble
