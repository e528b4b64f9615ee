// Screen-space helpers for placing UI over the 3D world. Screen positions are pixels with the
// origin at the bottom-left corner; W and H are the screen's width and height.
// Main thread only: the screen size comes from the current engine.
#pragma once

#include "host/math.h"

namespace crumble::host {
class Camera;
namespace ui {
class RectTransform;
}
}  // namespace crumble::host

namespace crumble {

struct CanvasUtilities {
  /// The camera's projection of a world point: x, y in pixels, z the depth in front of the camera
  /// (negative behind it).
  static Vec3 GetScreenPosition(const host::Camera& camera, Vec3 world);
  /// True when z > 0 and the point is strictly inside the screen.
  static bool IsOnScreen(Vec3 screen);
  /// (W/2, H/2, 0).
  static Vec3 ScreenCenter();
  /// Half-extents (W/2 × factor, H/2 × factor, 0) of a centred rectangle.
  static Vec3 ScreenBounds(float boundsFactor);
  /// Moves an off-screen point onto the border of the centred rectangle of half-extents
  /// (bounds.x, bounds.y), along its direction from `center`; `angle` is that direction in
  /// radians. A point behind the camera is mirrored through the centre first.
  static void ScreenPositionToBounds(Vec3& screen, float& angle, Vec3 center, Vec3 bounds);
  /// The main camera's projection of a world point, in the local coordinates of `rect` (origin at
  /// its pivot) of an overlay canvas; (0, 0) when there is no main camera or the rectangle has no
  /// area on screen.
  static Vec2 WorldToPointInOverlayRectangle(Vec3 world, const host::ui::RectTransform& rect);
};

}  // namespace crumble
