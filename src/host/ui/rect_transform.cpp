/*
 * Turns anchors, pivot, size delta, rotation and scale into a rectangle and a matrix to screen
 * pixels. LayoutIn solves one object against its parent's rectangle; Placement recurses up to the
 * nearest canvas or the root and multiplies the matrices on the way back down. The public queries
 * all go through Placement and keep no cached result, so they reflect the current fields of each
 * ancestor at the cost of a walk up the tree per call.
 */
#include "host/ui/rect_transform.h"

#include <cmath>

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/ui/canvas.h"

namespace crumble::host::ui {

namespace {
const bool registered = RegisterComponent<RectTransform>("RectTransform", [](auto& type) {
  type.Field("AnchorMin", &RectTransform::AnchorMin)
      .Field("AnchorMax", &RectTransform::AnchorMax)
      .Field("Pivot", &RectTransform::Pivot)
      .Field("AnchoredPosition", &RectTransform::AnchoredPosition)
      .Field("SizeDelta", &RectTransform::SizeDelta)
      .Field("Rotation", &RectTransform::Rotation)
      .Field("Scale", &RectTransform::Scale);
});
}  // namespace

Affine2 Affine2::Translate(Vec2 t) {
  Affine2 a;
  // glm matrices are column-major, so m[2] is the translation column.
  a.m[2] = glm::vec3(t, 1.0f);
  return a;
}

Affine2 Affine2::Scale(Vec2 s) {
  Affine2 a;
  a.m[0][0] = s.x;
  a.m[1][1] = s.y;
  return a;
}

Affine2 Affine2::Rotate(float degrees) {
  Affine2 a;
  if (degrees == 0.0f) return a;
  float r = glm::radians(degrees);
  float c = std::cos(r), s = std::sin(r);
  // The columns are the images of the x and y axes: 90 degrees sends (1, 0) to (0, 1),
  // counter-clockwise with y up.
  a.m[0] = glm::vec3(c, s, 0.0f);
  a.m[1] = glm::vec3(-s, c, 0.0f);
  return a;
}

RectTransform* RectOf(const SceneObject& object) { return object.GetComponent<RectTransform>(); }

RectLayout LayoutIn(const SceneObject& object, const Rect& parent) {
  const RectTransform* rt = RectOf(object);
  if (rt == nullptr) return {parent, Affine2{}};
  // With anchors (0, 0) and (1, 1), SizeDelta (-20, -20) and a centred pivot in an 800 x 600
  // parent, size becomes 780 x 580, the pivot lands at parent.min + (400, 300) and rect.min is
  // (-390, -290).
  Vec2 anchorMin = parent.min + parent.size * rt->AnchorMin;
  Vec2 anchorMax = parent.min + parent.size * rt->AnchorMax;
  Vec2 size = (anchorMax - anchorMin) + rt->SizeDelta;
  Vec2 pivotAt = glm::mix(anchorMin, anchorMax, rt->Pivot) + rt->AnchoredPosition;
  RectLayout layout;
  layout.rect = Rect{-rt->Pivot * size, size};
  // Points go through the product right to left: scale, rotation, then the move to the pivot.
  // Scaling after rotating would skew a rectangle whose scale differs per axis.
  layout.toParent = Affine2::Translate(pivotAt);
  if (rt->Rotation != 0.0f) layout.toParent = layout.toParent * Affine2::Rotate(rt->Rotation);
  if (rt->Scale != Vec2(1.0f)) layout.toParent = layout.toParent * Affine2::Scale(rt->Scale);
  return layout;
}

namespace {
/// The rect of `object` in its own space and its placement on the screen, from the root down.
RectLayout Placement(const SceneObject& object) {
  // A canvas ends the recursion, so its own RectTransform and its ancestors have no effect here;
  // its scale factor turns canvas units into pixels.
  if (const Canvas* canvas = object.GetComponent<Canvas>()) {
    float s = canvas->ScaleFactor();
    return {canvas->CanvasRect(), Affine2::Scale(Vec2(s))};
  }
  RectLayout parent;
  if (const SceneObject* up = object.Parent()) {
    parent = Placement(*up);
  } else {
    // Outside any canvas the parent is the screen, in pixels.
    Engine& engine = object.GetEngine();
    parent.rect = Rect{Vec2(0.0f), Vec2(float(engine.ScreenWidth()), float(engine.ScreenHeight()))};
  }
  RectLayout own = LayoutIn(object, parent.rect);
  return {own.rect, parent.toParent * own.toParent};
}
}  // namespace

Rect RectTransform::GetRect() const { return Placement(GameObject()).rect; }

Rect RectTransform::ParentRect() const {
  if (const SceneObject* up = GameObject().Parent()) return Placement(*up).rect;
  Engine& engine = GameObject().GetEngine();
  return Rect{Vec2(0.0f), Vec2(float(engine.ScreenWidth()), float(engine.ScreenHeight()))};
}

Affine2 RectTransform::LocalToScreen() const { return Placement(GameObject()).toParent; }

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const {
  Affine2 toScreen = LocalToScreen();
  float det = glm::determinant(toScreen.m);
  // A zero scale on either axis flattens the rectangle and leaves no inverse. In this case local
  // is not written.
  if (!std::isfinite(det) || std::abs(det) < 1e-12f) return false;
  local = toScreen.Inverse().Apply(screen);
  return std::isfinite(local.x) && std::isfinite(local.y);
}

void RectTransform::GetScreenCorners(Vec2 corners[4]) const {
  RectLayout p = Placement(GameObject());
  Vec2 lo = p.rect.min, hi = p.rect.Max();
  corners[0] = p.toParent.Apply(lo);
  corners[1] = p.toParent.Apply(Vec2(lo.x, hi.y));
  corners[2] = p.toParent.Apply(hi);
  corners[3] = p.toParent.Apply(Vec2(hi.x, lo.y));
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  Vec2 local;
  // The order matters: local is only meaningful once the conversion has succeeded.
  return ScreenPointToLocalPoint(screen, local) && GetRect().Contains(local);
}

void RectTransform::MoveAnchored(Vec2 to, float duration, Ease ease, std::function<void()> onComplete) {
  // The start is captured once, so u = 0.25 from (0, 0) to (100, 0) gives (25, 0) whatever was
  // written to the field in between.
  Vec2 from = AnchoredPosition;
  moveTween.Start(
      duration, ease, [this, from, to](float u) { AnchoredPosition = glm::mix(from, to, u); }, std::move(onComplete));
}

}  // namespace crumble::host::ui
