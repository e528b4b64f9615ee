// The drag of a held finger: kept while it rests, forgotten at release or when the gesture is cancelled.
#include "input/touch_direction_detector.h"

#include <gtest/gtest.h>

#include "input/touch_input_fixture.h"

namespace crumble {
namespace {

TEST(TouchDirectionDetectorTest, KeepsTheDragWhileHeldStillAndForgetsItAtRelease) {
  testing::TouchInput touch;
  touch.Pointer().PressPointer({100, 100});
  touch.Frames(1);
  EXPECT_EQ(touch.direction->Direction(), Vec2(0, 0));
  touch.Pointer().MovePointer({130, 60});
  touch.Frames(1);
  EXPECT_EQ(touch.direction->Direction(), Vec2(30, -40));
  touch.Frames(30);  // the finger rests
  EXPECT_EQ(touch.direction->Direction(), Vec2(30, -40));
  touch.Pointer().ReleasePointer({130, 60});
  touch.Frames(1);
  EXPECT_EQ(touch.direction->Direction(), Vec2(0, 0));
}

TEST(TouchDirectionDetectorTest, ACancelledGestureEndsAtItsLastPosition) {
  testing::TouchInput touch;
  float endedAt = -1;
  touch.manager->OnTouchEnded.Subscribe([&](std::pair<Vec2, float> t) { endedAt = t.first.x; });
  touch.Pointer().PressPointer({100, 100});
  touch.Frames(1);
  touch.Pointer().MovePointer({160, 100});
  touch.Frames(1);
  touch.Pointer().CancelPointer();
  touch.Frames(1);
  EXPECT_FLOAT_EQ(endedAt, 160.0f);
  EXPECT_EQ(touch.direction->Direction(), Vec2(0, 0));
}

}  // namespace
}  // namespace crumble
