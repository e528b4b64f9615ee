// A flash of colour over the whole screen that fades out: drawn over the frame's picture and UI
// while it lasts. One per engine; a new flash replaces the one showing.
#pragma once

#include <memory>

#include "host/event.h"
#include "host/math.h"

namespace crumble::host {

class Engine;

class ScreenFlash {
 public:
  void Flash(Engine& engine, Rgba color, float alpha, float duration);
  /// The colour to draw at game-independent time `now` (alpha 0 once it is over).
  Rgba ColorAt(float now) const;
  bool IsShowing(float now) const { return ColorAt(now).a > 0.0f; }

 private:
  Rgba color_{0.0f};
  float start_ = 0.0f;
  float duration_ = 0.0f;
  bool hooked_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace crumble::host
