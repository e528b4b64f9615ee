// Routine helpers: an action called after a number of frames, in the step it should be, and routines
// whose end (an error or none) is reported once.
#include "util/routine_utils.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/routine.h"

namespace crumble::host {
namespace {

// An empty component, needed only because routines are started on one.
struct Host : Component {};

class RoutineUtilsTest : public ::testing::Test {
 protected:
  // The engine owns the component, so this pointer is valid as long as the engine is and is not
  // deleted here.
  void SetUp() override { host = engine.CreateObject("host")->AddComponent<Host>(); }
  Engine engine;
  Host* host = nullptr;
  std::vector<std::string> log;
};

// The routine keeps a reference to the log across its wait, so the log has to outlive it. It
// either throws or finishes in its second step.
Routine Inner(std::vector<std::string>& log, bool fail) {
  log.push_back("inner start");
  co_await NextFrame{};
  if (fail) throw std::runtime_error("inner failed");
  log.push_back("inner end");
}

TEST_F(RoutineUtilsTest, InvokeAfterFramesCallsInTheStepItShould) {
  int step = 0;
  int calledAt = -1;
  auto watch = [&] { calledAt = step; };
  // The counter is passed as a parameter and not captured, so the routine does not depend on the
  // lambda object after it is suspended.
  auto counter = [](int& step) -> Routine {
    for (;;) {
      ++step;
      co_await NextFrame{};
    }
  };
  host->StartRoutine(RoutineUtils::InvokeAfterFrames(0, watch));
  EXPECT_EQ(calledAt, 0) << "no frames to wait: called in the first step";
  step = 1;
  calledAt = -1;
  // The order of these two starts matters. The counter raises `step` from 1 to 2 at once and to 3
  // in the first frame; in the second frame the action runs before the counter and still sees 3.
  host->StartRoutine(RoutineUtils::InvokeAfterFrames(2, watch));
  host->StartRoutine(counter(step));
  EXPECT_EQ(calledAt, -1);
  engine.RunFrame();
  EXPECT_EQ(calledAt, -1);
  engine.RunFrame();
  EXPECT_EQ(calledAt, 3) << "called in the routine's third step";
  host->StartRoutine(RoutineUtils::InvokeAfterFrames(-5, {}));  // no action: nothing to call
}

TEST_F(RoutineUtilsTest, ThrowingIteratorReportsItsEndOnce) {
  std::vector<std::string> ends;
  // A null exception pointer means that the routine ended normally; otherwise it is rethrown to
  // get at its message.
  auto record = [&](const std::exception_ptr& e) {
    if (!e) {
      ends.push_back("ok");
      return;
    }
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      ends.push_back(ex.what());
    }
  };
  RoutineUtils::StartThrowingRoutine(*host, Inner(log, false), record);
  RoutineUtils::StartThrowingRoutine(*host, Inner(log, true), record);
  host->StartRoutine(RoutineUtils::AsThrowingIterator(Inner(log, true)));  // no callback: silent
  // One frame is enough for the routines to end; the further ones would expose a second report.
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  EXPECT_EQ(ends, (std::vector<std::string>{"ok", "inner failed"}));
}

}  // namespace
}  // namespace crumble::host
