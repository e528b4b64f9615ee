// Four-way swipes: at release (a quick, long enough stroke close to an axis) and early, while the
// finger still moves (a flash swipe: enough movement gathered recently, close to an axis). A swipe
// just reported suppresses a release swipe for doubleSwipeTreshold seconds, so one flick is one
// swipe. Nothing in the game listens yet; the event is there for any part that wants it.
#pragma once

#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble {

class InputManager;

class SwipesDetector : public host::Component {
 public:
  /// Shortest start-to-end distance of a release swipe. [Units: pixels] [Limit: >= 0]
  float minSwipeDistance = 0.0f;
  /// Longest duration of a release swipe. [Units: s] [Limit: >= 0]
  float maxSwipeTime = 0.0f;
  /// Largest angle between a release swipe and the nearest axis. [Units: degrees] [Limit: 0..45]
  float directionTreshold = 25.0f;
  /// The flash accumulator drains by 1 ÷ this many pixels per second. [Units: s] [Limit: > 0]
  float flashSwipesDetectionTime = 0.2f;
  /// Gathered movement that makes a flash swipe test. [Units: pixels] [Limit: >= 0]
  float flashSwipesMinDistance = 50.0f;
  /// Largest angle between a flash swipe and the nearest axis. [Units: degrees] [Limit: 0..45]
  float flashSwipesDirectionTreshold = 15.0f;
  /// Seconds after any swipe during which a release swipe is suppressed. [Limit: >= 0]
  float doubleSwipeTreshold = 0.1f;
  host::Ref<InputManager> manager;

  /// The unit direction of a swipe: (1, 0), (0, 1), (−1, 0) or (0, −1), up to rounding.
  host::Event<Vec2> OnDirectionalSwipe;

  void Start() override;
  void Update() override;

 private:
  void ManagerOnTouchStarted(Vec2 position, float time);
  void ManagerOnTouch(Vec2 position);
  void ManagerOnTouchEnded(Vec2 position, float time);
  /// The swipe along `delta` when it lies within `treshold` degrees of an axis.
  bool TryReportSwipe(Vec2 delta, float treshold);

  float startTime = 0.0f;
  Vec2 startPos{0.0f};
  float endTime = 0.0f;
  Vec2 endPos{0.0f};
  float lastSwipeEventTime = 0.0f;
  Vec2 accumulatedDelta{0.0f};
  Vec2 lastFramePos{0.0f};
};

}  // namespace crumble
