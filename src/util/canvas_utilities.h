// Screen-space helpers for placing UI over the 3D world. Screen positions are pixels with the
// origin at the bottom-left corner; W and H are the screen's width and height.
// Main thread only: the screen size comes from the current engine.
#pragma once

#include "host/math.h"

namespace crumble::host {
class Camera;
class SceneObject;
}  // namespace crumble::host
namespace crumble::host::ui {
class Button;
class RectTransform;
class UiGroup;
}  // namespace crumble::host::ui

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
  /// The world point as seen by the main camera, in the local space of an overlay rectangle
  /// (origin at its pivot, canvas units): where to put a child of `rect` so that it sits over the
  /// point. (0, 0) when there is no main camera or the rectangle has no area.
  static Vec2 WorldToPointInOverlayRectangle(Vec3 world, const host::ui::RectTransform& rect);
  /// The UI group on the same object; one is added when there is none.
  static host::ui::UiGroup* GetOrCreateUiGroup(host::ui::Button& button);
  static host::ui::UiGroup* GetOrCreateUiGroup(host::ui::RectTransform& rect);
  static host::ui::UiGroup* GetOrCreateUiGroup(host::SceneObject& object);
};

}  // namespace crumble
