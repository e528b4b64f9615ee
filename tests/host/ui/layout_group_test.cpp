#include "host/ui/layout_group.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace crumble::host::ui {
namespace {

class LayoutGroupTest : public testing::UiFixture {
 protected:
  /// The top edge and the left edge of a child, in canvas units from the canvas's bottom-left.
  static Vec2 TopLeft(RectTransform* rect) {
    Vec2 corners[4];
    rect->GetScreenCorners(corners);
    return corners[1] * 2.0f;  // pixels → canvas units
  }
};

TEST_F(LayoutGroupTest, AVerticalGroupStacksItsActiveChildrenFromTheTop) {
  RectTransform* list = Box("List", {0, 1}, {0, 0}, {400, 600});
  list->Pivot = Vec2(0.0f, 1.0f);
  auto* layout = list->GameObject().AddComponent<VerticalLayoutGroup>();
  layout->Padding = Vec4(10, 10, 20, 0);
  layout->Spacing = 5.0f;
  RectTransform* rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = Box("Row", {0.5f, 0.5f}, {0, 0}, {50, 100}, &list->GameObject());
  rows[1]->GameObject().SetActive(false);
  RebuildLayoutImmediate(*list);

  EXPECT_EQ(TopLeft(rows[0]), Vec2(10.0f, 1920.0f - 20.0f));
  EXPECT_EQ(TopLeft(rows[2]), Vec2(10.0f, 1920.0f - 20.0f - 100.0f - 5.0f)) << "the hidden row takes no room";
  EXPECT_EQ(rows[0]->GetRect().size, Vec2(380.0f, 100.0f)) << "stretched across, own height along";

  layout->FitToContents = true;
  RebuildLayoutImmediate(*list);
  EXPECT_FLOAT_EQ(list->GetRect().size.y, 20.0f + 100.0f + 5.0f + 100.0f);
}

TEST_F(LayoutGroupTest, AHorizontalGroupLinesChildrenUpAndAlignsTheBlock) {
  RectTransform* bar = Box("Bar", {0.5f, 0.5f}, {0, 0}, {300, 100});
  auto* layout = bar->GameObject().AddComponent<HorizontalLayoutGroup>();
  layout->ControlChildSize = false;
  layout->ChildAlignment = TextAlignment::MiddleRight;
  RectTransform* a = Box("A", {0.5f, 0.5f}, {0, 0}, {50, 40}, &bar->GameObject());
  RectTransform* b = Box("B", {0.5f, 0.5f}, {0, 0}, {70, 60}, &bar->GameObject());
  RebuildLayoutImmediate(*bar);
  // The bar spans x 390..690 and y 910..1010 in canvas units; the block of 120 sits at its right.
  EXPECT_EQ(TopLeft(a), Vec2(690.0f - 120.0f, 960.0f + 20.0f));
  EXPECT_EQ(TopLeft(b), Vec2(690.0f - 70.0f, 960.0f + 30.0f));
}

}  // namespace
}  // namespace crumble::host::ui
