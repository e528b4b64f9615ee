/*
 * Turns the touch events of an InputManager into swipe directions by two routes that share
 * TryReportSwipe. Movement of a held touch gathers in accumulatedDelta, which Update drains each
 * frame, and is tested as soon as it is long enough; a release is tested on its whole stroke from
 * startPos. Either route stamps lastSwipeEventTime on success, but only the release route checks
 * it.
 */
#include "input/swipes_detector.h"

#include <cmath>

#include "host/clock.h"
#include "host/component_registry.h"
#include "input/input_manager.h"

namespace crumble {

namespace {
constexpr float Huge = 1e30f;
// The lower bound of flashSwipesDetectionTime stays above zero because Update divides by it.
const bool registered = host::RegisterComponent<SwipesDetector>("SwipesDetector", [](auto& type) {
  type.Field("minSwipeDistance", &SwipesDetector::minSwipeDistance, 0.0f, Huge)
      .Field("maxSwipeTime", &SwipesDetector::maxSwipeTime, 0.0f, Huge)
      .Field("directionTreshold", &SwipesDetector::directionTreshold, 0.0f, 45.0f)
      .Field("flashSwipesDetectionTime", &SwipesDetector::flashSwipesDetectionTime, 1e-6f, Huge)
      .Field("flashSwipesMinDistance", &SwipesDetector::flashSwipesMinDistance, 0.0f, Huge)
      .Field("flashSwipesDirectionTreshold", &SwipesDetector::flashSwipesDirectionTreshold, 0.0f, 45.0f)
      .Field("doubleSwipeTreshold", &SwipesDetector::doubleSwipeTreshold, 0.0f, Huge)
      .Field("manager", &SwipesDetector::manager);
});

constexpr float DegreesToRadians = 0.017453292f;

/// Signed angle from (1, 0) to `v`, counter-clockwise positive, in −180..180 degrees.
float AngleDegrees(Vec2 v) { return std::atan2(v.y, v.x) / DegreesToRadians; }
/// The nearest multiple of 90 degrees, halves to the even multiple.
float SnapToAxis(float degrees) { return std::nearbyint(degrees / 90.0f) * 90.0f; }
}  // namespace

void SwipesDetector::Start() {
  InputManager* source = manager.Get();
  if (!source) return;
  host::Lifetime life = GetLifetime();
  source->OnTouchStarted.Subscribe(life,
                                   [this](std::pair<Vec2, float> t) { ManagerOnTouchStarted(t.first, t.second); });
  source->OnTouch.Subscribe(life, [this](Vec2 position) { ManagerOnTouch(position); });
  source->OnTouchEnded.Subscribe(life, [this](std::pair<Vec2, float> t) { ManagerOnTouchEnded(t.first, t.second); });
}

void SwipesDetector::Update() {
  // Movement gathered long ago drains away, so that a slow drift never adds up to a swipe.
  float drain = host::DeltaTime() / flashSwipesDetectionTime;
  // Shortens the vector by drain without turning it; the first branch also takes a zero length,
  // which would otherwise be a divisor.
  float length = glm::length(accumulatedDelta);
  accumulatedDelta = length <= drain ? Vec2(0.0f) : accumulatedDelta * ((length - drain) / length);
}

void SwipesDetector::ManagerOnTouchStarted(Vec2 position, float time) {
  lastFramePos = position;
  startTime = time;
  startPos = position;
}

void SwipesDetector::ManagerOnTouch(Vec2 position) {
  // The start event sets lastFramePos before the first held event of the same frame, so that first
  // step adds nothing.
  accumulatedDelta += position - lastFramePos;
  lastFramePos = position;
  if (!(glm::length(accumulatedDelta) > flashSwipesMinDistance)) return;
  TryReportSwipe(accumulatedDelta, flashSwipesDirectionTreshold);
  // Cleared even when the angle test failed, so a rejected diagonal such as (40, 40) does not bend
  // the next stroke.
  accumulatedDelta = Vec2(0.0f);
}

void SwipesDetector::ManagerOnTouchEnded(Vec2 position, float time) {
  endTime = time;
  endPos = position;
  if (host::GameTime() - lastSwipeEventTime < doubleSwipeTreshold) return;
  if (glm::length(endPos - startPos) < minSwipeDistance || endTime - startTime > maxSwipeTime) return;
  TryReportSwipe(endPos - startPos, directionTreshold);
}

bool SwipesDetector::TryReportSwipe(Vec2 delta, float treshold) {
  float angle = AngleDegrees(delta);
  float snapped = SnapToAxis(angle);
  // For (30, 10) the angle is about 18.4 degrees and snaps to 0: within the release default of 25,
  // beyond the flash default of 15.
  if (std::fabs(snapped - angle) > treshold) return false;
  float radians = snapped * DegreesToRadians;
  OnDirectionalSwipe.Raise(Vec2(std::cos(radians), std::sin(radians)));
  lastSwipeEventTime = host::GameTime();
  return true;
}

}  // namespace crumble
