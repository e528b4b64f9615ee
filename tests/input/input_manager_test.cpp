/*
 * Checks the order of touch events by driving a pointer through press, move and release and
 * logging what the manager raises.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/clock.h"
#include "input/touch_input_fixture.h"

namespace crumble {
namespace {

TEST(InputManagerTest, RaisesStartedHeldAndEndedInTheirFrames) {
  testing::TouchInput touch;
  std::vector<std::string> seen;
  touch.manager->OnTouchStarted.Subscribe([&](std::pair<Vec2, float> t) {
    seen.push_back("started " + std::to_string(int(t.first.x)));
    EXPECT_FLOAT_EQ(t.second, host::GameTime());
  });
  touch.manager->OnTouch.Subscribe([&](Vec2 p) { seen.push_back("touch " + std::to_string(int(p.x))); });
  touch.manager->OnTouchEnded.Subscribe(
      [&](std::pair<Vec2, float> t) { seen.push_back("ended " + std::to_string(int(t.first.x))); });
  touch.Pointer().PressPointer({10, 10});
  touch.Frames(1);
  touch.Pointer().MovePointer({20, 10});
  touch.Frames(1);
  touch.Pointer().ReleasePointer({30, 10});
  // The second frame shows that the end is not raised again.
  touch.Frames(2);
  // The press frame raises both a start and a touch at 10, while the release frame raises only the
  // end, at the release position 30.
  EXPECT_EQ(seen, (std::vector<std::string>{"started 10", "touch 10", "touch 20", "ended 30"}));
}

}  // namespace
}  // namespace crumble
