// Puts a UI rectangle's pivot on a screen pixel by changing its anchored position, whatever its
// parent (a rectangle, the canvas, or the screen) and its anchors.
#pragma once

#include "host/math.h"

namespace crumble::host::ui {
class RectTransform;
}

namespace crumble {

/// Moves `rect` so that its pivot lies on `screen` (pixels, origin bottom-left). False (and
/// nothing moved) when the parent has no area on screen.
bool MoveToScreenPoint(host::ui::RectTransform& rect, Vec2 screen);

}  // namespace crumble
