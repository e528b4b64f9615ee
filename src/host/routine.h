// Cross-frame routines as C++20 coroutines.
//
//   host::Routine Blink(Light& light) {
//     while (true) {
//       light.on = !light.on;
//       co_await host::WaitSeconds{0.5f};
//     }
//   }
//   component.StartRoutine(Blink(light));
//
// A routine is created suspended and runs its first step when it is started, inside the call that
// starts it. It then resumes after whatever it waits on:
//   co_await host::NextFrame{};        the next frame, after the frame update
//   co_await host::EndOfFrame{};       this frame, after drawing
//   co_await host::WaitSeconds{t};     once t seconds of game time have passed (after the update)
//   co_await host::WaitUntil{pred};    the first frame (after the update) in which pred() is true
//   co_await otherRoutine;             runs a nested routine to its end, then goes on at once
//   co_await handle;                   waits (frame by frame) until a started routine has ended
// A routine stops when the component that started it is destroyed or its object is deactivated,
// or when it is stopped through its handle; its frame is destroyed then, releasing what it holds.
//
// Threads: routines are started, resumed and stopped on the main thread only.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace crumble::host {

class Component;
class RoutineScheduler;
struct RoutineState;

/// A coroutine that the engine advances across frames. Move-only; owns its frame until started.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    std::shared_ptr<RoutineState> state;   // the top-level routine this one runs under
    std::coroutine_handle<> continuation;  // the routine awaiting this one, when nested
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  explicit operator bool() const { return bool(handle_); }

  /// Awaiting a routine runs it nested: it starts at once and the awaiting routine goes on when it
  /// ends. An error escaping the nested routine is rethrown in the awaiting one.
  struct NestedAwaiter {
    Handle inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> outer) noexcept {
      inner.promise().state = outer.promise().state;
      inner.promise().continuation = outer;
      return inner;
    }
    void await_resume();
  };
  NestedAwaiter operator co_await() && { return NestedAwaiter{handle_}; }

  /// Releases ownership of the frame (used when the routine is started).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_{};
};

/// The handle of a started routine. Empty handles are "no routine".
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}

  /// True while the routine has neither ended nor been stopped.
  bool IsRunning() const;
  explicit operator bool() const { return bool(state_); }
  bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }
  const std::shared_ptr<RoutineState>& State() const { return state_; }

  struct Awaiter;
  Awaiter operator co_await() const;

 private:
  std::shared_ptr<RoutineState> state_;
};

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  float seconds = 0.0f;
};
struct WaitUntil {
  std::function<bool()> done;
};

/// What the scheduler knows of one top-level routine.
struct RoutineState {
  Routine::Handle root{};
  Component* host = nullptr;
  bool running = true;
  int executing = 0;  // depth of steps of this routine now on the stack
  ~RoutineState();
  /// Stops the routine and destroys its frame. Safe to repeat.
  void Stop();
};

// --- Awaiters: they queue the waiting coroutine with the current engine's scheduler. -----------

void QueueNextFrame(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h);
void QueueEndOfFrame(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h);
void QueueAtTime(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h, float seconds);
void QueueUntil(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> h, std::function<bool()> done);

template <class Wait>
struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    if constexpr (std::is_same_v<Wait, NextFrame>)
      QueueNextFrame(h.promise().state, h);
    else if constexpr (std::is_same_v<Wait, EndOfFrame>)
      QueueEndOfFrame(h.promise().state, h);
    else if constexpr (std::is_same_v<Wait, WaitSeconds>)
      QueueAtTime(h.promise().state, h, wait.seconds);
    else
      QueueUntil(h.promise().state, h, std::move(wait.done));
  }
  void await_resume() const noexcept {}
};

inline WaitAwaiter<NextFrame> operator co_await(NextFrame w) { return {w}; }
inline WaitAwaiter<EndOfFrame> operator co_await(EndOfFrame w) { return {w}; }
inline WaitAwaiter<WaitSeconds> operator co_await(WaitSeconds w) { return {w}; }
inline WaitAwaiter<WaitUntil> operator co_await(WaitUntil w) { return {std::move(w)}; }

struct RoutineHandle::Awaiter {
  std::shared_ptr<RoutineState> awaited;
  bool await_ready() const noexcept { return !awaited || !awaited->running; }
  void await_suspend(Routine::Handle h) {
    auto watched = awaited;
    QueueUntil(h.promise().state, h, [watched] { return !watched->running; });
  }
  void await_resume() const noexcept {}
};
inline RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{state_}; }

}  // namespace crumble::host
