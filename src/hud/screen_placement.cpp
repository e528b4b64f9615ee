#include "hud/screen_placement.h"

#include <cmath>

#include "host/scene_object.h"
#include "host/ui/rect_transform.h"

namespace crumble {

bool MoveToScreenPoint(host::ui::RectTransform& rect, Vec2 screen) {
  // The pivot's screen point now, and the parent's local axes at it: the screen step is mapped back
  // into the parent's space (which may be scaled by the canvas or turned) and added.
  host::ui::Affine2 own = rect.LocalToScreen();
  Vec2 pivot = own.Apply(Vec2(0.0f));
  host::ui::Affine2 parent = own;
  if (rect.Rotation != 0.0f || rect.Scale != Vec2(1.0f)) {
    // The object's own turn and scale act about its pivot: strip them to get the parent's axes.
    host::ui::Affine2 local = host::ui::Affine2::Rotate(rect.Rotation) * host::ui::Affine2::Scale(rect.Scale);
    parent = own * local.Inverse();
  }
  glm::mat2 axes(Vec2(parent.m[0]), Vec2(parent.m[1]));
  float det = glm::determinant(axes);
  if (!std::isfinite(det) || std::abs(det) < 1e-12f) return false;
  rect.AnchoredPosition += glm::inverse(axes) * (screen - pivot);
  return true;
}

}  // namespace crumble
