// Short, still taps: a touch that ends sooner than maxFastTapDuration and nearer than
// maxFastTapMagnitude to where it began (both strict). Nothing in the game listens yet.
#pragma once

#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble {

class InputManager;

class TapsDetector : public host::Component {
 public:
  /// [Units: s] [Limit: >= 0]
  float maxFastTapDuration = 0.2f;
  /// [Units: pixels] [Limit: >= 0]
  float maxFastTapMagnitude = 25.0f;
  host::Ref<InputManager> manager;

  host::Event<> OnFastTap;

  void Start() override;

 private:
  float tapStartTime = 0.0f;
  Vec2 tapStartPos{0.0f};
};

}  // namespace crumble
