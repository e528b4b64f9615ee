// A fast tap is both shorter and stiller than its limits, strictly.
#include "input/taps_detector.h"

#include <gtest/gtest.h>

#include "host/clock.h"
#include "input/touch_input_fixture.h"

namespace crumble {
namespace {

TEST(TapsDetectorTest, ATapIsShortAndStillBothStrictly) {
  struct Case {
    int frames;  // from the press to the release
    float moved;
    bool fast;
  };
  constexpr int LongestFrames = 12;  // maxFastTapDuration is exactly this many frames
  for (Case c : {Case{3, 0, true}, Case{3, 24, true}, Case{3, 25, false}, Case{LongestFrames - 1, 0, true},
                 Case{LongestFrames, 0, false}}) {
    testing::TouchInput touch;
    touch.Pointer().PressPointer({200, 200});
    touch.Frames(1);
    // The game clock adds 1/60 a frame in floats: the same sum gives the exact duration.
    float start = host::GameTime(), end = start;
    for (int i = 0; i < LongestFrames; ++i) end += host::Clock::HeadlessFrameDuration;
    touch.taps->maxFastTapDuration = end - start;
    touch.Frames(c.frames - 1);
    touch.Pointer().ReleasePointer({200.0f + c.moved, 200});
    touch.Frames(1);
    EXPECT_EQ(touch.tapsSeen, c.fast ? 1 : 0) << c.frames << " frames, " << c.moved << " px";
  }
}

}  // namespace
}  // namespace crumble
