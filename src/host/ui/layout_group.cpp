/*
 * Places a group's active children in a row or column by writing their anchors, size and position.
 * One routine serves both directions by indexing vectors with an along and an across axis. The
 * rebuild functions walk the tree depth first, so inner groups have settled their sizes before
 * outer ones read them.
 */
#include "host/ui/layout_group.h"

#include <vector>

#include "host/component_registry.h"
#include "host/scene_object.h"
#include "host/ui/rect_transform.h"

namespace crumble::host::ui {

namespace {

template <class T>
void DescribeLayout(TypeBuilder<T>& type) {
  type.Field("Padding", &LayoutGroup::Padding)
      .Field("Spacing", &LayoutGroup::Spacing)
      .Field("ChildAlignment", &LayoutGroup::ChildAlignment)
      .Field("ControlChildSize", &LayoutGroup::ControlChildSize)
      .Field("FitToContents", &LayoutGroup::FitToContents);
}

const bool verticalRegistered =
    RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup", DescribeLayout<VerticalLayoutGroup>);
const bool horizontalRegistered =
    RegisterComponent<HorizontalLayoutGroup>("HorizontalLayoutGroup", DescribeLayout<HorizontalLayoutGroup>);

}  // namespace

void LayoutGroup::ApplyLayout() {
  RectTransform* own = RectOf(GameObject());
  if (own == nullptr) return;
  std::vector<RectTransform*> children;
  for (const auto& child : GameObject().Children())
    if (child->ActiveSelf())
      if (RectTransform* rt = RectOf(*child)) children.push_back(rt);

  // Axis 0 runs along the layout (down or right), axis 1 across it.
  int along = vertical_ ? 1 : 0;
  int across = 1 - along;
  float padStart = vertical_ ? Padding.z : Padding.x;  // top, or left
  float padEnd = vertical_ ? Padding.w : Padding.y;
  float padCrossStart = vertical_ ? Padding.x : Padding.w;  // left, or bottom
  float padCrossEnd = vertical_ ? Padding.y : Padding.z;

  float content = 0.0f;
  // Spacing goes between children only: sizes 50 and 30 with a spacing of 10 make 90, and paddings
  // of 5 and 5 bring the total to 100.
  for (size_t i = 0; i < children.size(); ++i) content += children[i]->SizeDelta[along] + (i > 0 ? Spacing : 0.0f);
  float total = padStart + content + padEnd;

  Rect rect = own->GetRect();
  if (FitToContents) {
    // Adds the difference instead of assigning the total, because the rectangle's size and
    // SizeDelta need not be equal. The rectangle is then read again for the alignment below.
    own->SizeDelta[along] += total - rect.size[along];
    rect = own->GetRect();
  }

  Vec2 fractions = AlignmentFractions(ChildAlignment);
  // Along: how far the block starts from the top (vertical) or left (horizontal) edge.
  float alongFraction = vertical_ ? 1.0f - fractions.y : fractions.x;
  float acrossFraction = vertical_ ? fractions.x : fractions.y;
  // With 300 units of room, a total of 200, a fraction of 0.5 and a start padding of 10, the first
  // child begins at 60. Contents larger than the group give a negative share and spill over both
  // ends when centred.
  float cursor = padStart + (rect.size[along] - total) * alongFraction;
  float available = rect.size[across] - padCrossStart - padCrossEnd;

  for (RectTransform* child : children) {
    Vec2 size = child->SizeDelta;
    if (ControlChildSize) size[across] = available;
    float crossOffset = padCrossStart + (available - size[across]) * acrossFraction;
    // Anchored at the group's top-left corner.
    child->AnchorMin = child->AnchorMax = Vec2(0.0f, 1.0f);
    child->SizeDelta = size;
    // Offsets are from the top-left corner with y pointing up, so going down is negative. A
    // horizontal group measures crossOffset from the bottom: height 100, offset 10 and child
    // height 30 put the child's top at -60.
    Vec2 topLeft = vertical_ ? Vec2(crossOffset, -cursor) : Vec2(cursor, -(rect.size.y - crossOffset - size.y));
    // Moves from the child's top-left corner to its pivot: a 100 x 40 child at (10, -20) with a
    // centred pivot gets (60, -40).
    child->AnchoredPosition = Vec2(topLeft.x + child->Pivot.x * size.x, topLeft.y - (1.0f - child->Pivot.y) * size.y);
    cursor += size[along] + Spacing;
  }
}

namespace {
void RebuildUnder(SceneObject& object) {
  for (const auto& child : object.Children())
    if (child->ActiveSelf()) RebuildUnder(*child);
  for (LayoutGroup* group : object.GetComponents<LayoutGroup>())
    if (group->Enabled()) group->ApplyLayout();
}
}  // namespace

void RebuildLayoutImmediate(RectTransform& rect) { RebuildUnder(rect.GameObject()); }
void RebuildLayoutImmediate(SceneObject& object) { RebuildUnder(object); }

}  // namespace crumble::host::ui
