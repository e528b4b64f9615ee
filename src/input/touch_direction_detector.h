// The current drag of the finger: the offset in pixels from where it went down to where it is,
// (0, 0) while nothing is held. The player's steering reads it every frame.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble {

class InputManager;

class TouchDirectionDetector : public host::Component {
 public:
  host::Ref<InputManager> manager;

  /// [Units: pixels, screen x right, y up] Not normalised.
  Vec2 Direction() const { return direction; }

  void Start() override;

 private:
  Vec2 startPos{0.0f};
  Vec2 direction{0.0f};
};

}  // namespace crumble
