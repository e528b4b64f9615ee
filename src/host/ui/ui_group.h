// A UI group: an alpha that multiplies down its object's tree (0 hides everything under it) and a
// flag that makes the group's rectangle take the pointer, so that a press on it never reaches the
// game. A group that does not block input also makes the buttons under it unreachable.
#pragma once

#include <functional>

#include "host/component.h"
#include "host/tween.h"

namespace crumble::host::ui {

class UiGroup : public Component {
 public:
  /// [Limit: 0..1]
  float Alpha = 1.0f;
  bool BlocksInput = true;

  /// Tweens Alpha to `to` over `duration` seconds of game time, after `delay` seconds; a new fade
  /// replaces a running one (which then never completes). `onComplete` runs once at the end.
  void FadeAlpha(float to, float duration, std::function<void()> onComplete = {}, float delay = 0.0f,
                 Ease ease = Ease::Linear);
  /// Stops a running fade where it stands.
  void StopFade();
  bool IsFading() const { return delayTween.IsRunning() || alphaTween.IsRunning(); }

 private:
  void StartFade(float to, float duration, Ease ease, std::function<void()> onComplete);

  Tween delayTween;
  Tween alphaTween;
};

}  // namespace crumble::host::ui
