// A UI rectangle: where a UI object sits inside its parent's rectangle. The rectangle is placed by
// anchors (fractions of the parent's size, min and max corners), a pivot (fraction of its own
// size), the anchored position (the pivot's offset from the anchors' reference point) and the size
// delta (its size minus the anchors' span). Units are canvas units (see Canvas), origin at the
// bottom-left, y up, as on the screen.
//
//   AnchorMin = AnchorMax = (0.5, 0.5), SizeDelta = (400, 120)   a 400 x 120 box at the parent's centre
//   AnchorMin = (0, 0), AnchorMax = (1, 1), SizeDelta = (0, 0)    fills the parent
//
// An object of a canvas without a RectTransform fills its parent. Rotation (degrees,
// counter-clockwise) and Scale apply about the pivot, to the object and its children.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/tween.h"

namespace crumble::host::ui {

/// A rectangle in some local space: minimum corner and size.
struct Rect {
  Vec2 min{0.0f};
  Vec2 size{0.0f};

  Vec2 Max() const { return min + size; }
  Vec2 Center() const { return min + size * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
  bool operator==(const Rect&) const = default;
};

/// A 2D placement: local point → screen pixels (origin bottom-left).
struct Affine2 {
  glm::mat3 m{1.0f};

  Vec2 Apply(Vec2 p) const { return Vec2(m * glm::vec3(p, 1.0f)); }
  Affine2 operator*(const Affine2& o) const { return {m * o.m}; }
  Affine2 Inverse() const { return {glm::inverse(m)}; }
  /// Uniform scale of the placement (the length of its x axis).
  float ScaleX() const { return glm::length(Vec2(m[0])); }
  float ScaleY() const { return glm::length(Vec2(m[1])); }
  bool HasRotation() const { return m[0][1] != 0.0f || m[1][0] != 0.0f; }
  static Affine2 Translate(Vec2 t);
  static Affine2 Scale(Vec2 s);
  static Affine2 Rotate(float degrees);
};

class RectTransform : public Component {
 public:
  Vec2 AnchorMin{0.5f, 0.5f};
  Vec2 AnchorMax{0.5f, 0.5f};
  Vec2 Pivot{0.5f, 0.5f};
  /// [Units: canvas units]
  Vec2 AnchoredPosition{0.0f};
  /// [Units: canvas units]
  Vec2 SizeDelta{100.0f, 100.0f};
  /// [Units: degrees, counter-clockwise]
  float Rotation = 0.0f;
  Vec2 Scale{1.0f, 1.0f};

  /// The rectangle in its own space (origin at the pivot), from the parent's current size.
  Rect GetRect() const;
  /// The parent's rectangle: the nearest ancestor's RectTransform, the canvas, or the screen.
  Rect ParentRect() const;
  /// Local point (origin at the pivot) → screen pixels.
  Affine2 LocalToScreen() const;
  /// The screen pixels of a local point; false when the rectangle has no area on screen.
  bool ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const;
  /// The rectangle's four corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  void GetScreenCorners(Vec2 corners[4]) const;
  /// True when the screen point lies inside the rectangle.
  bool ContainsScreenPoint(Vec2 screen) const;

  /// Moves AnchoredPosition to `to` over `duration` seconds of game time; a new move replaces a
  /// running one. [Units: canvas units, seconds]
  void MoveAnchored(Vec2 to, float duration, Ease ease = Ease::Linear, std::function<void()> onComplete = {});
  void StopMove() { moveTween.Cancel(); }

 private:
  Tween moveTween;
};

/// The rect transform of a UI object, or null.
RectTransform* RectOf(const SceneObject& object);
/// Layout of an object inside its parent rect (in the parent's local space, origin at the parent's
/// pivot): the object's own rect (origin at its pivot) and the placement of its pivot.
struct RectLayout {
  Rect rect;
  Affine2 toParent;
};
/// How `object` sits in a parent rectangle `parent` (a missing RectTransform fills the parent).
RectLayout LayoutIn(const SceneObject& object, const Rect& parent);

}  // namespace crumble::host::ui
