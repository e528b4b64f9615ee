// Layout groups place the active children of their object one after another, top to bottom
// (vertical) or left to right (horizontal), with padding and spacing, and align the block inside
// the group's rectangle. A child keeps its own size along the layout's axis (its SizeDelta); with
// ControlChildSize it is stretched across the other axis. With FitToContents the group's own size
// along the axis follows its children. Layouts are applied every frame before the UI is drawn or
// hit; RebuildLayoutImmediate applies one at once (after a change that code reads back at once).
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/ui/text_label.h"

namespace crumble::host::ui {

class RectTransform;

class LayoutGroup : public Component {
 public:
  /// Left, right, top, bottom. [Units: canvas units]
  Vec4 Padding{0.0f};
  /// [Units: canvas units]
  float Spacing = 0.0f;
  TextAlignment ChildAlignment = TextAlignment::UpperLeft;
  bool ControlChildSize = true;
  bool FitToContents = false;

  /// Places the children now.
  void ApplyLayout();

 protected:
  explicit LayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(true) {}
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(false) {}
};

/// Applies the layout groups of `rect`'s object and of everything under it, innermost first, so
/// that a group that fits its contents is sized before its parent places it.
void RebuildLayoutImmediate(RectTransform& rect);
void RebuildLayoutImmediate(SceneObject& object);

}  // namespace crumble::host::ui
