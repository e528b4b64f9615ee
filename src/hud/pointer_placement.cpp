/*
 * Turns a body's position into a pointer's screen point, and into a rotation when that point is
 * off screen.
 */
#include "hud/pointer_placement.h"

#include "util/canvas_utilities.h"

namespace crumble {

PointerPlacement PlacePointer(const host::Camera& camera, Vec3 bodyPosition, float characterSize, bool destroyed) {
  PointerPlacement p;
  if (destroyed) {
    p.hidden = true;
    return p;
  }
  return PlacePointerAt(
      CanvasUtilities::GetScreenPosition(camera, bodyPosition + Vec3(0.0f, 1.0f, 0.0f) * characterSize * 3.0f));
}

PointerPlacement PlacePointerAt(Vec3 s) {
  PointerPlacement p;
  if (CanvasUtilities::IsOnScreen(s)) {
    p.onScreen = true;
    p.screen = s;
    return p;
  }
  float angle = 0.0f;
  // Moves s to the border and fills in angle, so both are read only after this call.
  CanvasUtilities::ScreenPositionToBounds(s, angle, CanvasUtilities::ScreenCenter(),
                                          CanvasUtilities::ScreenBounds(0.95f));
  p.screen = s;
  // Radians to degrees plus a quarter turn: an angle of 0 gives 90, half of pi gives 180.
  p.rotationDegrees = angle * 57.29578f + 90.0f;
  return p;
}

}  // namespace crumble
