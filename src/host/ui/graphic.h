// Something the UI draws: an image or a text label. Its drawn colour is its Color times a tint
// that buttons cross-fade between their state colours (on unscaled time, so a paused game still
// answers the finger), times the alpha of the UI groups above it.
#pragma once

#include "host/component.h"
#include "host/math.h"

namespace crumble::host::ui {

class Graphic : public Component {
 public:
  Rgba Color{1.0f, 1.0f, 1.0f, 1.0f};

  /// Fades the tint to `target` over `duration` seconds of unscaled time (at once when 0 or less).
  /// With `useAlpha` false the tint's alpha stays. [Units: seconds]
  void CrossFadeColor(Rgba target, float duration, bool useAlpha = true);
  /// The current tint (white unless a button tints the graphic).
  Rgba Tint() const { return tint; }
  /// Color × tint.
  Rgba DrawnColor() const { return Color * tint; }
  /// Advances a running cross-fade; the UI calls it once a frame.
  void AdvanceCrossFade(float unscaledSeconds);
  bool IsCrossFading() const { return fadeDuration > 0.0f && fadeElapsed < fadeDuration; }

 private:
  Rgba tint{1.0f};
  Rgba fadeFrom{1.0f};
  Rgba fadeTo{1.0f};
  float fadeElapsed = 0.0f;
  float fadeDuration = 0.0f;
};

}  // namespace crumble::host::ui
