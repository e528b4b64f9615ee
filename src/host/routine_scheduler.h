// Resumes waiting routines at their moments of the frame (see routine.h for the waits).
// Main thread only; the engine owns its scheduler (Engine::Routines), and each entry shares its
// routine's state, so a stopped routine is dropped, not resumed.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "host/routine.h"

namespace crumble::host {

class RoutineScheduler {
 public:
  /// Starts a routine: runs its first step now, under `state`.
  static void Start(const std::shared_ptr<RoutineState>& state, Routine routine);
  /// Resumes `h` (a frame of the routine of `state`) and destroys the routine's frame if it ended
  /// or was stopped while it ran.
  static void Resume(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h);

  void QueueNextFrame(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h);
  void QueueEndOfFrame(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h);
  void QueueAtTime(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h, float time);
  void QueueUntil(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h, std::function<bool()> done);

  /// At the start of a frame: waits queued from now on belong to `frame`, so that a routine that
  /// waits for the next frame during this frame's fixed steps, Start or Update resumes in the next.
  void BeginFrame(int frame) { currentFrame_ = frame; }
  /// After the frame update: routines waiting for the next frame (queued in an earlier frame), for
  /// game time `now`, or for a condition that now holds.
  void ResumeAfterUpdate(float now, int frame);
  /// After drawing: routines waiting for the end of this frame.
  void ResumeEndOfFrame();

  /// Number of routines currently waiting (for tests and the overlay).
  size_t WaitingCount() const;
  /// Drops every waiting entry (the engine calls it when it shuts down).
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<RoutineState> state;
    std::coroutine_handle<> handle;
    float time = 0.0f;
    int frame = 0;
    std::function<bool()> done;
  };
  static bool Alive(const Entry& e) { return e.state && e.state->running && e.state->root; }

  int currentFrame_ = 0;
  std::vector<Entry> nextFrame_;
  std::vector<Entry> endOfFrame_;
  std::vector<Entry> timed_;
  std::vector<Entry> until_;
};

}  // namespace crumble::host
