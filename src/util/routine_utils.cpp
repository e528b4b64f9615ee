/*
 * Coroutines that wrap other work: one awaits an inner routine and turns its exception into a
 * callback argument, the other counts frames before an action.
 */
#include "util/routine_utils.h"

namespace crumble {

host::Routine RoutineUtils::RunThrowingIterator(host::Routine inner, RoutineDone done) {
  std::exception_ptr error;
  try {
    co_await std::move(inner);
  } catch (...) {
    error = std::current_exception();
  }
  // Outside the try block, so an exception thrown by done is not caught and reported to done
  // again.
  if (done) done(error);
}

host::RoutineHandle RoutineUtils::StartThrowingRoutine(host::Component& host, host::Routine inner, RoutineDone done) {
  return host.StartRoutine(RunThrowingIterator(std::move(inner), std::move(done)));
}

host::Routine RoutineUtils::InvokeAfterFrames(int framesCount, std::function<void()> action) {
  for (int i = 0; i < framesCount; ++i) co_await host::NextFrame{};
  if (action) action();
}

}  // namespace crumble
