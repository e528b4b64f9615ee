// Wrappers for cross-frame routines.
// Main thread only, like every routine; the wrapper keeps `done` and calls it on the main thread.
#pragma once

#include <exception>
#include <functional>

#include "host/component.h"
#include "host/routine.h"

namespace crumble {

/// Called once when a wrapped routine ends: with null after a normal end, with the error otherwise.
using RoutineDone = std::function<void(std::exception_ptr)>;

struct RoutineUtils {
  /// Runs `inner` to its end and reports that end once through `done` (which may be empty); an
  /// error inside `inner` ends the wrapper and reaches the caller only through `done`.
  static host::Routine RunThrowingIterator(host::Routine inner, RoutineDone done);
  static host::Routine AsThrowingIterator(host::Routine inner) { return RunThrowingIterator(std::move(inner), {}); }
  static host::RoutineHandle StartThrowingRoutine(host::Component& host, host::Routine inner, RoutineDone done);
  /// Waits `framesCount` frames (none when ≤ 0), then calls `action` if there is one.
  static host::Routine InvokeAfterFrames(int framesCount, std::function<void()> action);
};

}  // namespace crumble
