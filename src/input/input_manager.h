// Turns the primary pointer (the first finger on a phone, the left mouse button on desktop) into
// three events per gesture: touch started, touch held (every frame, the first one included) and
// touch ended. The gesture detectors listen to it. A press that the UI took (a button, a panel
// that blocks input) makes no gesture.
#pragma once

#include <utility>

#include "host/component.h"
#include "host/event.h"
#include "host/math.h"

namespace crumble {

class InputManager : public host::Component {
 public:
  /// Before the game's other components, so that whatever reads a gesture (the player's steering)
  /// sees it in the frame the finger moved, wherever the manager sits in the scene.
  static constexpr int ExecutionOrder = -5;

  /// In the frame the pointer goes down: its position (pixels) and the game time.
  host::Event<std::pair<Vec2, float>> OnTouchStarted;
  /// In every frame the pointer is down: its position.
  host::Event<Vec2> OnTouch;
  /// In the frame the pointer goes up: its position and the game time.
  host::Event<std::pair<Vec2, float>> OnTouchEnded;

  void Update() override;
};

}  // namespace crumble
