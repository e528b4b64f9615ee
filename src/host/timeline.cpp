/*
 * Maps easing names to curves and plays timelines. Creating a timeline adds a weak reference to
 * the engine's runner, which forwards each frame's delta time to the timelines that are playing.
 * An advance moves the elapsed time on and runs the unfinished steps whose start has been reached,
 * until the elapsed time reaches the duration and the timeline completes. After that it needs a
 * restart before it advances again.
 */
#include "host/timeline.h"

#include <algorithm>
#include <cmath>

#include <tweeny/easing.h>

#include "host/clock.h"
#include "host/engine.h"
#include "host/field_codec.h"

namespace crumble::host {

namespace {
// A template because each tweeny easing is an object of its own type.
template <typename Curve>
float Run(const Curve& curve, float t) {
  return static_cast<float>(curve.run(t, 0.0f, 1.0f));
}
}  // namespace

// NaN fails the first comparison below and so gives 0. Between the ends the curve decides: QuadOut
// turns 0.5 into 0.75.
float ApplyEase(Ease ease, float t) {
  // The ends are exact for every curve (the exponential ones only come close on their own).
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // tweeny's easings map (position, start, end) to a value; with 0..1 they are the plain curves.
  using e = tweeny::easing;
  switch (ease) {
    case Ease::Linear: return Run(e::linear, t);
    case Ease::QuadIn: return Run(e::quadraticIn, t);
    case Ease::QuadOut: return Run(e::quadraticOut, t);
    case Ease::QuadInOut: return Run(e::quadraticInOut, t);
    case Ease::CubicIn: return Run(e::cubicIn, t);
    case Ease::CubicOut: return Run(e::cubicOut, t);
    case Ease::CubicInOut: return Run(e::cubicInOut, t);
    case Ease::QuartIn: return Run(e::quarticIn, t);
    case Ease::QuartOut: return Run(e::quarticOut, t);
    case Ease::QuartInOut: return Run(e::quarticInOut, t);
    case Ease::QuintIn: return Run(e::quinticIn, t);
    case Ease::QuintOut: return Run(e::quinticOut, t);
    case Ease::QuintInOut: return Run(e::quinticInOut, t);
    case Ease::SineIn: return Run(e::sinusoidalIn, t);
    case Ease::SineOut: return Run(e::sinusoidalOut, t);
    case Ease::SineInOut: return Run(e::sinusoidalInOut, t);
    case Ease::ExpoIn: return Run(e::exponentialIn, t);
    case Ease::ExpoOut: return Run(e::exponentialOut, t);
    case Ease::ExpoInOut: return Run(e::exponentialInOut, t);
    case Ease::CircIn: return Run(e::circularIn, t);
    case Ease::CircOut: return Run(e::circularOut, t);
    case Ease::CircInOut: return Run(e::circularInOut, t);
    case Ease::BounceIn: return Run(e::bounceIn, t);
    case Ease::BounceOut: return Run(e::bounceOut, t);
    case Ease::BounceInOut: return Run(e::bounceInOut, t);
    case Ease::ElasticIn: return Run(e::elasticIn, t);
    case Ease::ElasticOut: return Run(e::elasticOut, t);
    case Ease::ElasticInOut: return Run(e::elasticInOut, t);
    case Ease::BackIn: return Run(e::backIn, t);
    case Ease::BackOut: return Run(e::backOut, t);
    case Ease::BackInOut: return Run(e::backInOut, t);
  }
  // Reached only by a value outside the enum, which is then eased linearly.
  return t;
}

namespace {
// A new curve needs an entry here as well as a case in ApplyEase.
const bool easeRegistered = RegisterEnum<Ease>({
    {"Linear", Ease::Linear},           {"QuadIn", Ease::QuadIn},
    {"QuadOut", Ease::QuadOut},         {"QuadInOut", Ease::QuadInOut},
    {"CubicIn", Ease::CubicIn},         {"CubicOut", Ease::CubicOut},
    {"CubicInOut", Ease::CubicInOut},   {"QuartIn", Ease::QuartIn},
    {"QuartOut", Ease::QuartOut},       {"QuartInOut", Ease::QuartInOut},
    {"QuintIn", Ease::QuintIn},         {"QuintOut", Ease::QuintOut},
    {"QuintInOut", Ease::QuintInOut},   {"SineIn", Ease::SineIn},
    {"SineOut", Ease::SineOut},         {"SineInOut", Ease::SineInOut},
    {"ExpoIn", Ease::ExpoIn},           {"ExpoOut", Ease::ExpoOut},
    {"ExpoInOut", Ease::ExpoInOut},     {"CircIn", Ease::CircIn},
    {"CircOut", Ease::CircOut},         {"CircInOut", Ease::CircInOut},
    {"BounceIn", Ease::BounceIn},       {"BounceOut", Ease::BounceOut},
    {"BounceInOut", Ease::BounceInOut}, {"ElasticIn", Ease::ElasticIn},
    {"ElasticOut", Ease::ElasticOut},   {"ElasticInOut", Ease::ElasticInOut},
    {"BackIn", Ease::BackIn},           {"BackOut", Ease::BackOut},
    {"BackInOut", Ease::BackInOut},
});
}  // namespace

std::shared_ptr<Timeline> Timeline::Create() {
  auto timeline = std::make_shared<Timeline>();
  Engine& engine = Engine::Current();
  TimelineRunner& runner = engine.Service<TimelineRunner>();
  // One subscription serves all timelines of this runner; a second would advance each of them
  // twice per frame.
  if (!runner.hooked) {
    runner.hooked = true;
    TimelineRunner* r = &runner;
    Engine* e = &engine;
    engine.OnAnimate.Subscribe([r, e] { r->AdvanceAll(e->GetClock().DeltaTime()); });
  }
  runner.Add(timeline);
  return timeline;
}

// Steps stay in insertion order, not time order: with callbacks inserted at 0.5 and then 0.2, one
// advance past both runs the 0.5 one first.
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
  // The end only moves outwards: with a duration of 1, a span of 2 from 0.5 makes it 2.5, while
  // one of 0.2 leaves it at 1.
  duration_ = std::max(duration_, step.start + step.duration);
  steps_.push_back(std::move(step));
}

// Adds no step, only moves the end: after 1 s of steps, an interval of 0.5 makes the next Append
// start at 1.5.
void Timeline::AppendInterval(float seconds) { duration_ += std::max(0.0f, seconds); }

// Elapsed time and the playing and complete flags stay as they are, so steps added afterwards are
// measured against the old elapsed time until Restart.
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
      // Set before the call, so that a callback which restarts the timeline has its reset of this
      // flag kept.
      s.done = true;
      // Called through a copy: the callback may add or clear steps, which can destroy the stored
      // function and leave `s` dangling. `s` is not used after the call.
      auto action = s.callback;
      action();
      continue;
    }
    // With start 0.5 and duration 2, an elapsed time of 1.5 gives 0.5. Past the end the ratio
    // exceeds 1 and ApplyEase returns exactly 1. A zero-length span goes straight to 1, avoiding a
    // division by zero.
    float progress = s.duration <= 0.0f ? 1.0f : (elapsed_ - s.start) / s.duration;
    if (progress >= 1.0f) s.done = true;
    auto apply = s.apply;
    apply(ApplyEase(s.ease, progress));
  }
  // Compared after the steps have run, so a callback that extends or restarts the timeline can
  // keep it from completing.
  if (elapsed_ >= duration_) {
    complete_ = true;
    playing_ = false;
  }
}

WaitUntil Timeline::WaitForCompletion() {
  // Held weakly so that a waiting routine doesn't keep the timeline alive; a timeline that is gone
  // counts as finished, which ends the wait.
  std::weak_ptr<Timeline> self = weak_from_this();
  return WaitUntil{[self] {
    auto t = self.lock();
    return !t || t->IsComplete();
  }};
}

void TimelineRunner::AdvanceAll(float seconds) {
  std::erase_if(timelines_, [](const auto& w) { return w.expired(); });
  // Iterates a copy because a step may create a timeline and grow the list; the new one first
  // advances on the next call. The locked pointer keeps each timeline alive through its own
  // callbacks.
  auto live = timelines_;
  for (auto& w : live)
    if (auto t = w.lock(); t && t->IsPlaying()) t->Advance(seconds);
}

}  // namespace crumble::host
