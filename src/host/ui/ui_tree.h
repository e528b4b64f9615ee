// A walk over the UI objects of a canvas in drawing order (parents before children, siblings in
// order), with each object's rectangle, its placement on the screen, the alpha of the groups above
// it and whether the pointer can reach it. Inactive objects and everything under them are skipped,
// and so is a subtree whose alpha is 0 when only visible objects are asked for.
#pragma once

#include "host/scene_object.h"
#include "host/ui/canvas.h"
#include "host/ui/rect_transform.h"
#include "host/ui/ui_group.h"

namespace crumble::host::ui {

struct UiNode {
  const SceneObject* object = nullptr;
  /// In the object's own space (origin at its pivot), canvas units.
  Rect rect;
  /// Own space → screen pixels.
  Affine2 toScreen;
  /// Product of the alphas of the enabled groups on this object and above it.
  float alpha = 1.0f;
  /// Every enabled group on this object and above it blocks input (or there is none).
  bool reachable = true;
  /// The group on this object, when enabled.
  UiGroup* group = nullptr;
};

namespace detail {
template <class Visit>
void WalkNode(const SceneObject& object, const UiNode& parent, bool visibleOnly, Visit& visit) {
  UiNode node;
  node.object = &object;
  RectLayout layout = LayoutIn(object, parent.rect);
  node.rect = layout.rect;
  node.toScreen = parent.toScreen * layout.toParent;
  node.alpha = parent.alpha;
  node.reachable = parent.reachable;
  if (UiGroup* group = object.GetComponent<UiGroup>(); group && group->Enabled()) {
    node.group = group;
    node.alpha *= group->Alpha;
    node.reachable = node.reachable && group->BlocksInput;
  }
  if (visibleOnly && node.alpha <= 0.0f) return;
  visit(node);
  for (const auto& child : object.Children())
    if (child->ActiveSelf()) WalkNode(*child, node, visibleOnly, visit);
}
}  // namespace detail

/// Calls `visit(const UiNode&)` for the canvas's object and every active object under it.
template <class Visit>
void WalkCanvas(const Canvas& canvas, bool visibleOnly, Visit&& visit) {
  const SceneObject& root = canvas.GameObject();
  if (!root.ActiveInHierarchy()) return;
  UiNode node;
  node.object = &root;
  node.rect = canvas.CanvasRect();
  node.toScreen = Affine2::Scale(Vec2(canvas.ScaleFactor()));
  if (UiGroup* group = root.GetComponent<UiGroup>(); group && group->Enabled()) {
    node.group = group;
    node.alpha = group->Alpha;
    node.reachable = group->BlocksInput;
  }
  if (visibleOnly && node.alpha <= 0.0f) return;
  visit(node);
  for (const auto& child : root.Children())
    if (child->ActiveSelf()) detail::WalkNode(*child, node, visibleOnly, visit);
}

/// True when the screen point lies in the node's rectangle.
inline bool NodeContains(const UiNode& node, Vec2 screen) {
  float det = glm::determinant(node.toScreen.m);
  if (!(std::abs(det) > 1e-12f)) return false;
  return node.rect.Contains(node.toScreen.Inverse().Apply(screen));
}

}  // namespace crumble::host::ui
