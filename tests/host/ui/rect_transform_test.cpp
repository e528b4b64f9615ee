/*
 * Checks how a rectangle's anchors, pivot, position and size become screen pixels, through the
 * canvas scale and the parents' rotation and scale, and back to local points. Tests write the
 * public fields directly and read the corners at once, with no frame between; only the eased move
 * needs frames. The fixture's 540 x 960 screen shows a 1080 x 1920 canvas, so one unit is half a
 * pixel.
 */
#include "host/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace crumble::host::ui {
namespace {

using testing::UiFixture;

void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

class RectTransformTest : public UiFixture {};

TEST_F(RectTransformTest, TheCanvasScalesTheReferenceResolutionToTheScreen) {
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
  EXPECT_EQ(canvas->CanvasRect().size, Vec2(1080.0f, 1920.0f));
  // A landscape window: width ratio 2, height ratio 0.5; halfway between them geometrically is 1.
  engine.SetScreenSize(2160, 960);
  EXPECT_NEAR(canvas->ScaleFactor(), 1.0f, 1e-5f);
  // At 0 only the width counts, 2160 / 1080 = 2; at 1 only the height, 960 / 1920 = 0.5.
  canvas->MatchWidthOrHeight = 0.0f;
  EXPECT_NEAR(canvas->ScaleFactor(), 2.0f, 1e-5f);
  canvas->MatchWidthOrHeight = 1.0f;
  EXPECT_NEAR(canvas->ScaleFactor(), 0.5f, 1e-5f);
  EXPECT_THROW(canvas->SetReferenceResolution(Vec2(0.0f, 100.0f)), std::invalid_argument);
}

TEST_F(RectTransformTest, AnchorsPivotAndPositionPlaceTheRectangleOnTheScreen) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Vec2 screenMin, screenMax;
  };
  // Positions and sizes are in canvas units, the screen bounds in pixels with y up. The top-left
  // case puts its pivot at (20, 1920 - 40), so it spans x 20..120 and y 1780..1880, halved to
  // 10..60 and 890..940. When stretched, the size is added to the anchors' span: 1080 - 40 = 1040
  // units wide.
  const Case cases[] = {
      {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}, {170, 430}, {370, 530}},
      {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {20, -40}, {100, 100}, {10, 890}, {60, 940}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -80}, {10, 20}, {530, 940}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 100}, {0, 5}, {540, 55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rect = Box(c.what, c.anchorMin, c.position, c.size);
    rect->AnchorMax = c.anchorMax;
    rect->Pivot = c.pivot;
    Vec2 corners[4];
    rect->GetScreenCorners(corners);
    // Corner 0 is the bottom-left and corner 2 the top-right.
    ExpectNear(corners[0], c.screenMin);
    ExpectNear(corners[2], c.screenMax);
    EXPECT_TRUE(rect->ContainsScreenPoint((c.screenMin + c.screenMax) * 0.5f));
    EXPECT_FALSE(rect->ContainsScreenPoint(c.screenMax + Vec2(1.0f)));
  }
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentsRotationAndScale) {
  RectTransform* parent = Box("parent", {0.5f, 0.5f}, {0, 0}, {200, 200});
  RectTransform* child = Box("child", {1, 0.5f}, {0, 0}, {20, 20}, &parent->GameObject());
  Vec2 corners[4];
  child->GetScreenCorners(corners);
  ExpectNear((corners[0] + corners[2]) * 0.5f, Vec2(320.0f, 480.0f));  // the parent's right edge
  // Degrees, counter-clockwise: the child's offset of (50, 0) pixels from the centre becomes (0,
  // 50).
  parent->Rotation = 90.0f;
  child->GetScreenCorners(corners);
  ExpectNear((corners[0] + corners[2]) * 0.5f, Vec2(270.0f, 530.0f));  // now above the centre
  parent->Rotation = 0.0f;
  parent->Scale = Vec2(2.0f);
  child->GetScreenCorners(corners);
  ExpectNear((corners[0] + corners[2]) * 0.5f, Vec2(370.0f, 480.0f));
  // The parent's scale enlarges the child too: 20 units are 10 pixels, doubled to 20.
  ExpectNear(corners[2] - corners[0], Vec2(20.0f, 20.0f));

  Vec2 local;
  ASSERT_TRUE(child->ScreenPointToLocalPoint(Vec2(375.0f, 480.0f), local));
  ExpectNear(local, Vec2(5.0f, 0.0f));
  // A zero scale cannot be inverted, so there is no local point to return.
  parent->Scale = Vec2(0.0f);
  EXPECT_FALSE(child->ScreenPointToLocalPoint(Vec2(375.0f, 480.0f), local)) << "a rectangle with no area";
}

TEST_F(RectTransformTest, MoveAnchoredEasesToTheTargetAndCompletes) {
  RectTransform* rect = Box("mover", {0.5f, 0.5f}, {0, 0}, {10, 10});
  bool done = false;
  rect->MoveAnchored(Vec2(100.0f, -50.0f), 0.25f, Ease::QuadOut, [&] { done = true; });
  // Six frames are 0.1 s of 0.25, progress 0.4. Quadratic out gives 1 - 0.6 * 0.6 = 0.64, about x
  // 64, where linear motion would stand near 40.
  Frames(6);
  EXPECT_GT(rect->AnchoredPosition.x, 40.0f) << "quadratic out covers most of the way early";
  EXPECT_FALSE(done);
  Frames(12);
  ExpectNear(rect->AnchoredPosition, Vec2(100.0f, -50.0f));
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace crumble::host::ui
