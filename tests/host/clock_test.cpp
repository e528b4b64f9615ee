// The game clock of headless runs: frames of a sixtieth of a second, fixed steps that keep up.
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

}  // namespace
}  // namespace crumble::host
