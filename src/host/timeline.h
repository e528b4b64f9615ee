// Timelines: reusable sequences of timed steps (callbacks at a moment, tweens over a span) that
// can be restarted and replayed any number of times. Playing timelines are advanced once per frame
// by game time, after routines resume and before LateUpdate.
//
//   auto fade = host::Timeline::Create();
//   fade->Insert(0.0f, 0.3f, [&](float t) { cover.alpha = t; }, host::Ease::QuadOut);
//   fade->InsertCallback(0.3f, [&] { cover.blocksInput = true; });
//   fade->Restart();                     // from time 0, playing
//   co_await fade->WaitForCompletion();
//
// Main thread only; the caller holds a timeline (shared_ptr) and the engine's runner keeps only a
// weak reference, so a timeline nobody holds any more stops.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/routine.h"

namespace crumble::host {

/// The usual family of easing curves (tweeny's). Content names them as written here ("QuadOut").
enum class Ease {
  Linear,
  QuadIn,
  QuadOut,
  QuadInOut,
  CubicIn,
  CubicOut,
  CubicInOut,
  QuartIn,
  QuartOut,
  QuartInOut,
  QuintIn,
  QuintOut,
  QuintInOut,
  SineIn,
  SineOut,
  SineInOut,
  ExpoIn,
  ExpoOut,
  ExpoInOut,
  CircIn,
  CircOut,
  CircInOut,
  BounceIn,
  BounceOut,
  BounceInOut,
  ElasticIn,
  ElasticOut,
  ElasticInOut,
  BackIn,
  BackOut,
  BackInOut,
};

/// Eases t, clamped to [0, 1]. Overshooting curves (Back, Elastic) may leave 0..1 in between.
float ApplyEase(Ease ease, float t);

class Timeline : public std::enable_shared_from_this<Timeline> {
 public:
  /// A new timeline, empty and paused, registered with the current engine.
  static std::shared_ptr<Timeline> Create();

  /// Calls `action` when the timeline passes `atTime` seconds.
  void InsertCallback(float atTime, std::function<void()> action);
  /// Calls `apply` with the eased progress 0..1 for every advance within [atTime, atTime + duration],
  /// and once with 1 when the span has passed.
  void Insert(float atTime, float duration, std::function<void(float)> apply, Ease ease = Ease::Linear);
  /// The same after the current end.
  void AppendCallback(std::function<void()> action) { InsertCallback(Duration(), std::move(action)); }
  void Append(float duration, std::function<void(float)> apply, Ease ease = Ease::Linear) {
    Insert(Duration(), duration, std::move(apply), ease);
  }
  void AppendInterval(float seconds);
  void Clear();

  /// Seconds from the start to the end of the last step.
  float Duration() const { return duration_; }
  float Elapsed() const { return elapsed_; }
  bool IsPlaying() const { return playing_; }
  /// True once an advance reached the end, until the next restart.
  bool IsComplete() const { return complete_; }

  /// Back to time 0 (every step will run again, delays included), playing.
  void Restart();
  void Play() { playing_ = true; }
  void Pause() { playing_ = false; }
  /// Runs the steps of the next `seconds`. Called by the engine for playing timelines.
  void Advance(float seconds);

  /// Waits (in a routine) until the timeline has completed.
  WaitUntil WaitForCompletion();

 private:
  struct Step {
    float start = 0.0f;
    float duration = 0.0f;
    std::function<void()> callback;
    std::function<void(float)> apply;
    Ease ease = Ease::Linear;
    bool done = false;
  };
  std::vector<Step> steps_;
  float duration_ = 0.0f;
  float elapsed_ = 0.0f;
  bool playing_ = false;
  bool complete_ = false;
};

/// Advances every live playing timeline of an engine; made on first use.
class TimelineRunner {
 public:
  void Add(std::weak_ptr<Timeline> timeline) { timelines_.push_back(std::move(timeline)); }
  void AdvanceAll(float seconds);
  bool hooked = false;

 private:
  std::vector<std::weak_ptr<Timeline>> timelines_;
};

}  // namespace crumble::host
