// A value tween: runs a value u from 0 to 1 over a duration with an easing curve, calls back with
// every value as game time advances, calls back once on completion, and can be cancelled where it
// stands without completing. It rides on a Timeline, so it advances with every other timeline
// (after routines resume, before LateUpdate).
//
// The Tween is owned by whoever holds it (usually a component member): destroying it cancels it,
// so its callbacks never outlive the object they capture. Main thread only.
//
//   offsetTween.Start(0.5f, host::Ease::QuadOut, [this, from, to](float u) { SetOffset(mix(from, to, u)); },
//                     [this] { /* done */ });
//   offsetTween.Cancel();   // keeps whatever value the last callback set
#pragma once

#include <functional>
#include <memory>

#include "host/timeline.h"

namespace crumble::host {

class Tween {
 public:
  Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;
  // Not movable either: the completion step knows the tween by address.
  ~Tween() { Cancel(); }

  /// Starts anew (cancelling a running one). `onValue` gets the eased value each frame, and exactly
  /// 1 at the end; `onComplete` runs once after that. A duration of 0 or less ends at the next advance.
  void Start(float duration, Ease ease, std::function<void(float)> onValue, std::function<void()> onComplete = {});
  /// Stops where it stands: no further value, no completion. Safe on an idle tween and from inside
  /// its own callbacks.
  void Cancel();
  /// True from Start until completion or Cancel.
  bool IsRunning() const;

 private:
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace crumble::host
