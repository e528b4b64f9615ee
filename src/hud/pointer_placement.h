// Where a pointer to a body goes on the screen: over the body while it is on screen, otherwise on
// the border of the centred rectangle 95 % of the screen, turned to point outwards towards the body.
// Shared by the opponents' pointers and the player's pointer.
#pragma once

#include "host/math.h"

namespace crumble::host {
class Camera;
}

namespace crumble {

struct PointerPlacement {
  /// The body is destroyed: the pointer hides for good.
  bool hidden = false;
  /// The point over the body is on screen: the pointer object itself goes there, unturned.
  bool onScreen = false;
  /// Screen pixels, origin bottom-left.
  Vec3 screen{0.0f};
  /// Turn of the pointer's rectangle about the screen's normal when off screen. [Units: degrees]
  float rotationDegrees = 0.0f;
};

/// The placement for the screen point `screen` over a living body (see CanvasUtilities).
PointerPlacement PlacePointerAt(Vec3 screen);
/// The placement for a body at `bodyPosition` of size `characterSize`, seen by `camera`: the
/// point 3 × characterSize above the body.
PointerPlacement PlacePointer(const host::Camera& camera, Vec3 bodyPosition, float characterSize, bool destroyed);

}  // namespace crumble
