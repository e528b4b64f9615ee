#include "host/tween.h"

#include <utility>

namespace crumble::host {

void Tween::Start(float duration, Ease ease, std::function<void(float)> onValue, std::function<void()> onComplete) {
  Cancel();
  auto timeline = Timeline::Create();
  timeline->Insert(0.0f, duration, std::move(onValue), ease);
  // The completion step runs after the last value of the same advance (steps run in insertion order).
  std::weak_ptr<Timeline> self = timeline;
  timeline->InsertCallback(timeline->Duration(), [this, self, done = std::move(onComplete)] {
    // Forget the timeline first, so that a completion callback may start this tween again.
    if (timeline_ == self.lock()) timeline_.reset();
    if (done) done();
  });
  timeline->Restart();
  timeline_ = std::move(timeline);
}

void Tween::Cancel() {
  if (!timeline_) return;
  // The runner may be advancing this timeline right now (a callback cancelling its own tween): it
  // holds its own reference, so clearing the steps here is enough to stop every later callback.
  timeline_->Pause();
  timeline_->Clear();
  timeline_.reset();
}

bool Tween::IsRunning() const { return timeline_ != nullptr; }

}  // namespace crumble::host
