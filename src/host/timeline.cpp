#include "host/timeline.h"

#include <algorithm>
#include <cmath>

#include <tweeny/easing.h>

#include "host/clock.h"
#include "host/engine.h"

namespace crumble::host {

float ApplyEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // tweeny's easings map (position, start, end) to a value; with 0..1 they are the plain curves.
  switch (ease) {
    case Ease::Linear: return tweeny::easing::linear.run(t, 0.0f, 1.0f);
    case Ease::QuadIn: return tweeny::easing::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::QuadOut: return tweeny::easing::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::QuadInOut: return tweeny::easing::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::CubicOut: return tweeny::easing::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::BackOut: return tweeny::easing::backOut.run(t, 0.0f, 1.0f);
    case Ease::SineInOut: return tweeny::easing::sinusoidalInOut.run(t, 0.0f, 1.0f);
  }
  return t;
}

std::shared_ptr<Timeline> Timeline::Create() {
  auto timeline = std::make_shared<Timeline>();
  Engine& engine = Engine::Current();
  TimelineRunner& runner = engine.Service<TimelineRunner>();
  if (!runner.hooked) {
    runner.hooked = true;
    TimelineRunner* r = &runner;
    Engine* e = &engine;
    engine.OnAnimate.Subscribe([r, e] { r->AdvanceAll(e->GetClock().DeltaTime()); });
  }
  runner.Add(timeline);
  return timeline;
}

void Timeline::InsertCallback(float atTime, std::function<void()> action) {
  Step step;
  step.start = std::max(0.0f, atTime);
  step.callback = std::move(action);
  duration_ = std::max(duration_, step.start);
  steps_.push_back(std::move(step));
}

void Timeline::Insert(float atTime, float duration, std::function<void(float)> apply, Ease ease) {
  Step step;
  step.start = std::max(0.0f, atTime);
  step.duration = std::max(0.0f, duration);
  step.apply = std::move(apply);
  step.ease = ease;
  duration_ = std::max(duration_, step.start + step.duration);
  steps_.push_back(std::move(step));
}

void Timeline::AppendInterval(float seconds) { duration_ += std::max(0.0f, seconds); }

void Timeline::Clear() {
  steps_.clear();
  duration_ = 0.0f;
}

void Timeline::Restart() {
  elapsed_ = 0.0f;
  complete_ = false;
  playing_ = true;
  for (Step& s : steps_) s.done = false;
}

void Timeline::Advance(float seconds) {
  if (!playing_ || complete_) return;
  elapsed_ += std::max(0.0f, seconds);
  // Steps may add steps or restart the timeline: walk by index over the steps that exist now.
  size_t count = steps_.size();
  for (size_t i = 0; i < count && i < steps_.size(); ++i) {
    Step& s = steps_[i];
    if (s.done || elapsed_ < s.start) continue;
    if (s.callback) {
      s.done = true;
      auto action = s.callback;
      action();
      continue;
    }
    float progress = s.duration <= 0.0f ? 1.0f : (elapsed_ - s.start) / s.duration;
    if (progress >= 1.0f) s.done = true;
    auto apply = s.apply;
    apply(ApplyEase(s.ease, progress));
  }
  if (elapsed_ >= duration_) {
    complete_ = true;
    playing_ = false;
  }
}

WaitUntil Timeline::WaitForCompletion() {
  std::weak_ptr<Timeline> self = weak_from_this();
  return WaitUntil{[self] {
    auto t = self.lock();
    return !t || t->IsComplete();
  }};
}

void TimelineRunner::AdvanceAll(float seconds) {
  std::erase_if(timelines_, [](const auto& w) { return w.expired(); });
  auto live = timelines_;
  for (auto& w : live)
    if (auto t = w.lock(); t && t->IsPlaying()) t->Advance(seconds);
}

}  // namespace crumble::host
