/*
 * Moves a graphic's tint to a target colour, at once or in steps driven by the UiSystem.
 */
#include "host/ui/graphic.h"

#include <algorithm>

#include "host/scene_object.h"
#include "host/ui/canvas.h"

namespace crumble::host::ui {

void Graphic::CrossFadeColor(Rgba target, float duration, bool useAlpha) {
  if (!useAlpha) target.a = tint.a;
  if (!(duration > 0.0f)) {
    tint = target;
    // Ends a running fade too, which would otherwise overwrite the tint on the next advance.
    fadeDuration = 0.0f;
    return;
  }
  // Starts from the current tint, so interrupting a fade causes no jump.
  fadeFrom = tint;
  fadeTo = target;
  fadeElapsed = 0.0f;
  fadeDuration = duration;
  UiSystem::Of(GameObject().GetEngine()).TrackCrossFade(*this);
}

void Graphic::AdvanceCrossFade(float unscaledSeconds) {
  if (!IsCrossFading()) return;
  fadeElapsed = std::min(fadeDuration, fadeElapsed + std::max(0.0f, unscaledSeconds));
  tint = glm::mix(fadeFrom, fadeTo, fadeElapsed / fadeDuration);
}

}  // namespace crumble::host::ui
