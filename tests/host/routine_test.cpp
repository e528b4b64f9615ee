/*
 * Checks how coroutine routines started on a component are stepped by the engine's frames.
 * StartRoutine runs a routine up to its first wait, and RunFrame then resumes it at the moment
 * that wait names. The tests follow the order through a shared log of strings and count live Guard
 * objects to see when coroutine frames are released. They also cover nested routines, errors
 * passed outward, and stopping by deactivation, destruction or the routine itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/engine.h"

namespace crumble::host {
namespace {

struct Host : Component {};

/// Counts how many are alive, to see that a stopped routine's frame releases what it holds.
struct Guard {
  static inline int alive = 0;
  Guard() { ++alive; }
  ~Guard() { --alive; }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object = engine.CreateObject("host");
    host = object->AddComponent<Host>();
    // The count is static and outlives each fixture, so it starts from zero for every test.
    Guard::alive = 0;
  }
  Engine engine;
  SceneObject* object = nullptr;
  Host* host = nullptr;
  std::vector<std::string> log;
};

// The log is taken by reference and used after every wait, so it must outlive the routine.
Routine Steps(std::vector<std::string>& log) {
  log.push_back("step 1");
  co_await NextFrame{};
  log.push_back("step 2");
  co_await EndOfFrame{};
  log.push_back("step 3");
  co_await WaitSeconds{0.1f};
  log.push_back("step 4");
}

TEST_F(RoutineTest, EachWaitResumesAtItsMomentOfTheFrame) {
  RoutineHandle h = host->StartRoutine(Steps(log));
  EXPECT_EQ(log, (std::vector<std::string>{"step 1"})) << "the first step runs inside StartRoutine";
  engine.RunFrame();  // next frame: step 2, then the end of the same frame: step 3
  EXPECT_EQ(log.size(), 3u);
  // Taken after the frame that began the wait, so the difference below measures the 0.1 seconds
  // from there, with a small allowance for float rounding.
  float waitedFrom = engine.GetClock().Time();
  while (log.size() < 4) engine.RunFrame();
  EXPECT_GE(engine.GetClock().Time() - waitedFrom, 0.1f - 1e-5f);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, NextFrameQueuedDuringTheFrameWaitsForTheFollowingOne) {
  // The lambda captures nothing and takes the log as a parameter. Captures live in the lambda
  // object and not in the coroutine frame, while parameters are kept in the frame across waits.
  auto r = [](std::vector<std::string>& log) -> Routine {
    co_await NextFrame{};
    log.push_back("a");
    co_await NextFrame{};
    log.push_back("b");
  };
  host->StartRoutine(r(log));
  engine.RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  engine.RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

Routine Inner(std::vector<std::string>& log, bool fail) {
  // Lives in the coroutine frame across the wait, so the count stays at 1 while the routine is
  // suspended. It drops when the routine ends, throws or has its frame destroyed.
  Guard g;
  log.push_back("inner start");
  co_await NextFrame{};
  if (fail) throw std::runtime_error("inner failed");
  log.push_back("inner end");
}

Routine Outer(std::vector<std::string>& log, bool fail) {
  try {
    // The inner routine starts at once, and its end or its exception resumes this one in the same
    // frame. That is why a single RunFrame completes the whole log.
    co_await Inner(log, fail);
    log.push_back("outer after inner");
  } catch (const std::exception& e) {
    log.push_back(std::string("outer caught: ") + e.what());
  }
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndAndPassErrorsOut) {
  host->StartRoutine(Outer(log, false));
  engine.RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"inner start", "inner end", "outer after inner"}));
  log.clear();
  host->StartRoutine(Outer(log, true));
  engine.RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"inner start", "outer caught: inner failed"}));
  EXPECT_EQ(Guard::alive, 0);
}

TEST_F(RoutineTest, DeactivationAndDestructionStopRoutinesAndReleaseTheirFrames) {
  RoutineHandle h = host->StartRoutine(Outer(log, false));
  // The live guard belongs to the inner routine, so the count reaching 0 shows that stopping the
  // outer one releases the nested frame too.
  EXPECT_EQ(Guard::alive, 1);
  object->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(Guard::alive, 0);
  // Activating the object again must not revive the stopped routine, so the frame that follows
  // adds nothing to the log.
  object->SetActive(true);
  engine.RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"inner start"})) << "a stopped routine never resumes";

  host->StartRoutine(Outer(log, false));
  EXPECT_EQ(Guard::alive, 1);
  engine.Destroy(object);
  // The release is checked after a frame has run, whereas deactivation above releases at once.
  engine.RunFrame();
  EXPECT_EQ(Guard::alive, 0);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectRunsNothing) {
  object->SetActive(false);
  RoutineHandle h = host->StartRoutine(Steps(log));
  EXPECT_FALSE(h);
  EXPECT_TRUE(log.empty());
}

TEST_F(RoutineTest, ARoutineMayStopItselfDuringItsStep) {
  auto selfStopping = [](Host* host, std::vector<std::string>& log) -> Routine {
    Guard g;
    co_await NextFrame{};
    // The routine is still executing here, so its frame cannot be freed under it. The step runs on
    // to the next wait, where the routine ends and its guard is released.
    host->StopAllRoutines();
    log.push_back("after stop");  // the step still finishes
    co_await NextFrame{};
    log.push_back("never");
  };
  host->StartRoutine(selfStopping(host, log));
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"after stop"}));
  EXPECT_EQ(Guard::alive, 0);
}

TEST_F(RoutineTest, WaitingOnAHandleResumesAfterThatRoutineEnds) {
  RoutineHandle first = host->StartRoutine(Steps(log));
  auto waiter = [](RoutineHandle other, std::vector<std::string>& log) -> Routine {
    co_await other;
    log.push_back("waiter");
  };
  host->StartRoutine(waiter(first, log));
  // The twenty frames have to cover the 0.1 second wait in Steps as well as its two frame waits.
  for (int i = 0; i < 20; ++i) engine.RunFrame();
  // Four steps and the waiter make five entries. Waiter being last shows that it resumed only
  // after step 4.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back(), "waiter");
}

}  // namespace
}  // namespace crumble::host
