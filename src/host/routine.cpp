#include "host/routine.h"

#include "host/engine.h"
#include "host/log.h"
#include "host/routine_scheduler.h"

namespace crumble::host {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& promise = h.promise();
  if (promise.continuation) return promise.continuation;
  // The top-level routine ended: its frame is destroyed by whoever resumed it, once resume returns.
  if (promise.state) promise.state->running = false;
  if (promise.exception) {
    try {
      std::rethrow_exception(promise.exception);
    } catch (const std::exception& e) {
      LogError(std::string("A routine stopped on an error: ") + e.what());
    } catch (...) {
      LogError("A routine stopped on an unknown error");
    }
  }
  return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::NestedAwaiter::await_resume() {
  if (inner && inner.promise().exception) std::rethrow_exception(inner.promise().exception);
}

bool RoutineHandle::IsRunning() const { return state_ && state_->running; }

RoutineState::~RoutineState() {
  if (root) root.destroy();
}

void RoutineState::Stop() {
  running = false;
  // A routine stopped during its own step keeps its frames until that step has returned.
  if (root && executing == 0) {
    auto h = std::exchange(root, {});
    h.destroy();
  }
}

void RoutineScheduler::Start(const std::shared_ptr<RoutineState>& state, Routine routine) {
  state->root = routine.Release();
  if (!state->root) {
    state->running = false;
    return;
  }
  state->root.promise().state = state;
  Resume(state, state->root);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h) {
  // The step may drop the last other owner of the state (a stopped routine); it must outlive the step.
  auto keepAlive = state;  // NOLINT(performance-unnecessary-copy-initialization): held, not read
  ++state->executing;
  h.resume();
  --state->executing;
  // Ended, or stopped during its own step: destroy the whole chain of frames now.
  if (!state->running && state->root && state->executing == 0) {
    auto root = std::exchange(state->root, {});
    root.destroy();
  }
}

void RoutineScheduler::QueueNextFrame(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h) {
  nextFrame_.push_back(Entry{std::move(state), h, 0.0f, currentFrame_, {}});
}
void RoutineScheduler::QueueEndOfFrame(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h) {
  endOfFrame_.push_back(Entry{std::move(state), h, 0.0f, currentFrame_, {}});
}
void RoutineScheduler::QueueAtTime(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h, float time) {
  timed_.push_back(Entry{std::move(state), h, time, currentFrame_, {}});
}
void RoutineScheduler::QueueUntil(std::shared_ptr<RoutineState> state, std::coroutine_handle<> h,
                                  std::function<bool()> done) {
  until_.push_back(Entry{std::move(state), h, 0.0f, currentFrame_, std::move(done)});
}

void RoutineScheduler::ResumeAfterUpdate(float now, int frame) {
  currentFrame_ = frame;
  // Take the lists first: a resumed routine that waits again is queued for a later frame.
  auto next = std::exchange(nextFrame_, {});
  auto timed = std::exchange(timed_, {});
  auto until = std::exchange(until_, {});
  for (auto& e : next) {
    if (!Alive(e)) continue;
    if (e.frame >= frame) {  // queued during this very frame: wait one more
      nextFrame_.push_back(std::move(e));
      continue;
    }
    Resume(e.state, e.handle);
  }
  for (auto& e : timed) {
    if (!Alive(e)) continue;
    if (now >= e.time)
      Resume(e.state, e.handle);
    else
      timed_.push_back(std::move(e));
  }
  for (auto& e : until) {
    if (!Alive(e)) continue;
    if (e.done && !e.done()) {
      until_.push_back(std::move(e));
      continue;
    }
    Resume(e.state, e.handle);
  }
}

void RoutineScheduler::ResumeEndOfFrame() {
  auto waiting = std::exchange(endOfFrame_, {});
  for (auto& e : waiting)
    if (Alive(e)) Resume(e.state, e.handle);
}

size_t RoutineScheduler::WaitingCount() const {
  size_t n = 0;
  for (auto* list : {&nextFrame_, &endOfFrame_, &timed_, &until_})
    for (const auto& e : *list) n += Alive(e) ? 1 : 0;
  return n;
}

void RoutineScheduler::Clear() {
  nextFrame_.clear();
  endOfFrame_.clear();
  timed_.clear();
  until_.clear();
}

// --- Queueing through the current engine -------------------------------------------------------

void QueueNextFrame(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h) {
  Engine::Current().Routines().QueueNextFrame(state, h);
}
void QueueEndOfFrame(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h) {
  Engine::Current().Routines().QueueEndOfFrame(state, h);
}
void QueueAtTime(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h, float seconds) {
  Engine::Current().Routines().QueueAtTime(state, h, Engine::Current().GetClock().Time() + seconds);
}
void QueueUntil(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h, std::function<bool()> done) {
  Engine::Current().Routines().QueueUntil(state, h, std::move(done));
}

}  // namespace crumble::host
