/*
 * Fades a group's Alpha with two tweens: one that only waits out the delay and one that changes
 * the value. FadeAlpha cancels both before starting, so a new fade replaces a waiting or running
 * one.
 */
#include "host/ui/ui_group.h"

#include <algorithm>

#include "host/component_registry.h"

namespace crumble::host::ui {

namespace {
const bool registered = RegisterComponent<UiGroup>("UiGroup", [](auto& type) {
  type.Field("Alpha", &UiGroup::Alpha, 0.0f, 1.0f).Field("BlocksInput", &UiGroup::BlocksInput);
});
}  // namespace

void UiGroup::FadeAlpha(float to, float duration, std::function<void()> onComplete, float delay, Ease ease) {
  StopFade();
  if (delay <= 0.0f) {
    StartFade(to, duration, ease, std::move(onComplete));
    return;
  }
  // The delay is a tween of its own that only waits, so both ride on the same timelines.
  delayTween.Start(
      delay, Ease::Linear, [](float) {},
      [this, to, duration, ease, done = std::move(onComplete)]() mutable {
        StartFade(to, duration, ease, std::move(done));
      });
}

void UiGroup::StartFade(float to, float duration, Ease ease, std::function<void()> onComplete) {
  // Read when the fade begins, not when it was requested, so changes to Alpha during the delay
  // become the starting point.
  float from = Alpha;
  alphaTween.Start(
      duration, ease, [this, from, to](float u) { Alpha = std::clamp(from + (to - from) * u, 0.0f, 1.0f); },
      std::move(onComplete));
}

void UiGroup::StopFade() {
  delayTween.Cancel();
  alphaTween.Cancel();
}

}  // namespace crumble::host::ui
