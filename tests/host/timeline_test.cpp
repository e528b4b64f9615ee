// Timelines: tweens and callbacks at their moments, replayed whole on restart, awaited by routines.
#include "host/timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/routine.h"

namespace crumble::host {
namespace {

// Adds nothing to Component; it only supplies a component whose StartRoutine can run the waiters.
struct Host : Component {};

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override { host = engine.CreateObject("host")->AddComponent<Host>(); }
  Engine engine;
  Host* host = nullptr;
  std::vector<std::string> log;
};

TEST_F(TimelineTest, TimelineReplaysAllItsStepsOnRestart) {
  auto timeline = Timeline::Create();
  std::vector<float> fades;
  int callbacks = 0;
  timeline->Insert(0.0f, 0.1f, [&](float t) { fades.push_back(t); });
  // The callback lies halfway through the 0.1 s tween, so a full round must pass it once.
  timeline->InsertCallback(0.05f, [&] { ++callbacks; });
  EXPECT_FALSE(timeline->IsPlaying()) << "a new timeline waits to be played";
  for (int round = 0; round < 2; ++round) {
    timeline->Restart();
    // The timeline and the log are parameters, not captures: a coroutine's frame keeps its own
    // copy of the shared_ptr while it is suspended, but not the lambda's captures.
    auto waiter = [](std::shared_ptr<Timeline> t, std::vector<std::string>& log) -> Routine {
      co_await t->WaitForCompletion();
      log.push_back("done");
    };
    host->StartRoutine(waiter(timeline, log));
    // Twelve frames of 1/60 s make 0.2 s, twice the timeline's length, so each round ends before
    // the next Restart.
    for (int i = 0; i < 12; ++i) engine.RunFrame();
  }
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"done", "done"}));
  EXPECT_FLOAT_EQ(fades.back(), 1.0f);
}

TEST_F(TimelineTest, AnEmptyTimelineCompletesAtItsFirstAdvance) {
  auto timeline = Timeline::Create();
  timeline->Restart();
  // Restart alone does not complete it, even with nothing to play; that takes a frame.
  EXPECT_FALSE(timeline->IsComplete());
  engine.RunFrame();
  EXPECT_TRUE(timeline->IsComplete());
}

}  // namespace
}  // namespace crumble::host
