#include "host/clock.h"

#include <algorithm>

#include "host/engine.h"

namespace crumble::host {

int Clock::BeginFrame(float unscaledSeconds) {
  unscaledSeconds = std::clamp(unscaledSeconds, 0.0f, MaximumDeltaTime);
  ++frameCount_;
  if (frameCount_ > 1) {
    unscaledDeltaTime_ = unscaledSeconds;
    unscaledTime_ += unscaledSeconds;
    deltaTime_ = unscaledSeconds * timeScale_;
    time_ += deltaTime_;
  }
  // Fixed steps catch up with game time; the comparison tolerates float noise so that 3 frames
  // of 1/60 s and 5 frames of 1/100 s do not lose a step.
  constexpr double Tolerance = 1e-6;
  fixedAccumulator_ = double(time_) - double(fixedTime_);
  int steps = 0;
  while (fixedAccumulator_ >= double(fixedDeltaTime_) - Tolerance && steps < MaximumFixedStepsPerFrame) {
    fixedAccumulator_ -= fixedDeltaTime_;
    ++steps;
  }
  if (fixedAccumulator_ >= double(fixedDeltaTime_) - Tolerance) {
    // More than the frame may run: the time the dropped steps stood for is taken out of this frame,
    // so that game time ends where the last step ends and the next frame starts from there.
    float dropped = float(fixedAccumulator_);
    time_ -= dropped;
    deltaTime_ = std::max(0.0f, deltaTime_ - dropped);
    fixedAccumulator_ = 0.0;
  }
  return steps;
}

void Clock::BeginFixedStep() {
  fixedTime_ += fixedDeltaTime_;
  inFixedStep_ = true;
}

void Clock::EndFixedStep() { inFixedStep_ = false; }

float GameTime() { return Engine::Current().GetClock().Time(); }
float DeltaTime() { return Engine::Current().GetClock().DeltaTime(); }
float UnscaledTime() { return Engine::Current().GetClock().UnscaledTime(); }
float FixedDeltaTime() { return Engine::Current().GetClock().FixedDeltaTime(); }
int FrameCount() { return Engine::Current().GetClock().FrameCount(); }
void SetTargetFrameRate(int fps) { Engine::Current().GetClock().SetTargetFrameRate(fps); }
void RequestFullCollection() { Engine::Current().GetClock().RequestFullCollection(); }

}  // namespace crumble::host
