/*
 * Compares each release with the press before it, both taken from InputManager events. Only the
 * two end points count, so a finger that wanders off and returns in time still taps.
 */
#include "input/taps_detector.h"

#include "host/component_registry.h"
#include "input/input_manager.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<TapsDetector>("TapsDetector", [](auto& type) {
  type.Field("maxFastTapDuration", &TapsDetector::maxFastTapDuration, 0.0f, 1e30f)
      .Field("maxFastTapMagnitude", &TapsDetector::maxFastTapMagnitude, 0.0f, 1e30f)
      .Field("manager", &TapsDetector::manager);
});
}  // namespace

void TapsDetector::Start() {
  InputManager* source = manager.Get();
  if (!source) return;
  host::Lifetime life = GetLifetime();
  source->OnTouchStarted.Subscribe(life, [this](std::pair<Vec2, float> touch) {
    tapStartTime = touch.second;
    tapStartPos = touch.first;
  });
  // With the defaults, 0.15 s and 10 pixels make a tap; exactly 0.2 s does not.
  source->OnTouchEnded.Subscribe(life, [this](std::pair<Vec2, float> touch) {
    if (touch.second - tapStartTime < maxFastTapDuration &&
        glm::length(touch.first - tapStartPos) < maxFastTapMagnitude)
      OnFastTap.Raise();
  });
}

}  // namespace crumble
