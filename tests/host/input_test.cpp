/*
 * Feeds pointer and key events into the input by hand and checks the state it reports, the events
 * its observers receive, and how a cancelled gesture or a replay changes both. Only the last test
 * needs an engine, for the frame count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/engine.h"
#include "host/input.h"

namespace crumble::host {
namespace {

TEST(InputTest, ObserversSeeEveryEventFedInOrder) {
  Input input;
  std::vector<InputEvent> seen;
  input.OnEvent.Subscribe([&](const InputEvent& e) { seen.push_back(e); });
  input.PressPointer({1, 2});
  input.MovePointer({3, 4});
  input.PressKey("space");
  input.ReleasePointer({5, 6});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].kind, InputEvent::Kind::PointerDown);
  EXPECT_EQ(seen[1].position, Vec2(3, 4));
  EXPECT_EQ(seen[2].key, "space");
  EXPECT_EQ(seen[3].kind, InputEvent::Kind::PointerUp);
  // No EndFrame was called, so a press and a release within one frame are both reported, though
  // nothing is held any more.
  EXPECT_TRUE(input.PointerWentDown() && input.PointerWentUp());
  EXPECT_FALSE(input.PointerIsHeld());
}

TEST(InputTest, CancelEndsAHeldGestureAtItsLastPositionOnly) {
  Input input;
  input.CancelPointer();
  EXPECT_FALSE(input.PointerWentUp()) << "nothing held, nothing to end";
  input.PressPointer({10, 10});
  input.MovePointer({40, 50});
  // Ends the frame of the press, so the cancel has to find a gesture held over from an earlier
  // frame.
  input.EndFrame();
  input.CancelPointer();
  EXPECT_TRUE(input.PointerWentUp());
  EXPECT_FALSE(input.PointerIsHeld());
  EXPECT_EQ(input.PointerPosition(), Vec2(40, 50));
}

TEST(InputTest, AReplayHoldsTheInputAgainstEveryOtherFeeder) {
  Input input;
  int seen = 0;
  input.OnEvent.Subscribe([&](const InputEvent&) { ++seen; });
  input.SetReplaying(true);
  // While replaying, live input must neither change the state nor reach observers; `seen` ends at
  // 1, from the replayed event alone.
  input.PressPointer({1, 1});
  input.PressKey("space");
  EXPECT_FALSE(input.PointerIsHeld());
  EXPECT_FALSE(input.KeyIsHeld("space"));
  InputEvent down;
  down.kind = InputEvent::Kind::PointerDown;
  down.position = {7, 8};
  input.FeedReplayed(down);
  EXPECT_TRUE(input.PointerIsHeld());
  EXPECT_EQ(input.PointerPosition(), Vec2(7, 8));
  EXPECT_EQ(seen, 1);
}

TEST(InputTest, EventKindNamesRoundTrip) {
  for (auto kind : {InputEvent::Kind::PointerDown, InputEvent::Kind::PointerMove, InputEvent::Kind::PointerUp,
                    InputEvent::Kind::KeyDown, InputEvent::Kind::KeyUp}) {
    InputEvent::Kind back{};
    ASSERT_TRUE(InputEventKindFromName(InputEventKindName(kind), back));
    EXPECT_EQ(back, kind);
  }
  InputEvent::Kind unused{};
  // An unknown name gives false, and the output value is not to be used.
  EXPECT_FALSE(InputEventKindFromName("press", unused));
}

TEST(InputTest, TheEngineCountsFramesForTheRecorder) {
  Engine engine;
  EXPECT_EQ(engine.GetInput().Frame(), 0);
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(engine.GetInput().Frame(), 2);
}

}  // namespace
}  // namespace crumble::host
