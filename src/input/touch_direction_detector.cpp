/*
 * Keeps the drag offset up to date from three InputManager events; without a manager it stays (0,
 * 0).
 */
#include "input/touch_direction_detector.h"

#include "host/component_registry.h"
#include "input/input_manager.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<TouchDirectionDetector>(
    "TouchDirectionDetector", [](auto& type) { type.Field("manager", &TouchDirectionDetector::manager); });
}

void TouchDirectionDetector::Start() {
  InputManager* source = manager.Get();
  if (!source) return;
  host::Lifetime life = GetLifetime();
  source->OnTouchStarted.Subscribe(life, [this](std::pair<Vec2, float> touch) { startPos = touch.first; });
  // Measured from the press, not from the last frame: down at (100, 200) and now at (130, 160)
  // gives (30, −40).
  source->OnTouch.Subscribe(life, [this](Vec2 position) { direction = position - startPos; });
  source->OnTouchEnded.Subscribe(life, [this](std::pair<Vec2, float>) { direction = Vec2(0.0f); });
}

}  // namespace crumble
