// The game clock of headless runs: frames of a sixtieth of a second, fixed steps that keep up, and
// no more of them in a frame than the cap.
#include "host/clock.h"

#include <gtest/gtest.h>

#include "host/engine.h"

namespace crumble::host {
namespace {

TEST(ClockTest, HeadlessFramesAdvanceBySixtiethsAndFixedStepsKeepUp) {
  Engine engine;
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* counter = engine.CreateObject("c")->AddComponent<Counter>();
  for (int i = 0; i < 61; ++i) engine.RunFrame();
  EXPECT_NEAR(engine.GetClock().Time(), 1.0f, 1e-4f);
  // One second of game time holds 50 steps of 0.02 s (the first frame of a new component starts it).
  EXPECT_NEAR(counter->fixed, 50, 1);
}

TEST(ClockTest, AnOverloadedFrameRunsAtMostTheCapOfStepsAndDropsTheRestOfItsTime) {
  Engine engine;
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* counter = engine.CreateObject("c")->AddComponent<Counter>();
  engine.RunFrame(0.01f);  // the first frame starts the component
  const Clock& clock = engine.GetClock();
  const float step = clock.FixedDeltaTime();
  constexpr int Cap = Clock::MaximumFixedStepsPerFrame;
  // Frames as slow as the clock accepts, one after another: each runs the cap, and game time ends
  // where its last step ends instead of falling further behind the wall clock.
  for (int frame = 0; frame < 5; ++frame) {
    int before = counter->fixed;
    float timeBefore = clock.Time();
    engine.RunFrame(1.0f);
    EXPECT_EQ(counter->fixed - before, Cap) << "frame " << frame;
    EXPECT_NEAR(clock.Time(), clock.FixedTime(), 1e-5f) << "frame " << frame;
    EXPECT_NEAR(clock.DeltaTime(), clock.Time() - timeBefore, 1e-5f);
    EXPECT_LE(clock.DeltaTime(), Cap * step + 1e-5f);
  }
  EXPECT_NEAR(clock.UnscaledTime(), 5 * Clock::MaximumDeltaTime, 1e-4f) << "the wall clock went on";
  // Once the load is gone, frames get their steps as before: nothing was carried over.
  int before = counter->fixed;
  engine.RunFrame(step);
  EXPECT_EQ(counter->fixed - before, 1);
  before = counter->fixed;
  engine.RunFrame(3.5f * step);
  EXPECT_EQ(counter->fixed - before, 3) << "a frame under the cap keeps its leftover for the next";
  engine.RunFrame(0.5f * step);
  EXPECT_EQ(counter->fixed - before, 4);
}

}  // namespace
}  // namespace crumble::host
