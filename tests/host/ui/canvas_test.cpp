#include "host/ui/canvas.h"

#include <gtest/gtest.h>

#include "host/input.h"
#include "host/ui/button.h"
#include "host/ui/image.h"
#include "host/ui/ui_group.h"
#include "ui_fixture.h"

namespace crumble::host::ui {
namespace {

// One canvas unit is half a pixel: a 200 x 100 unit button at the centre covers x 220..320 and
// y 455..505 on the 540 x 960 screen.
class CanvasInputTest : public testing::UiFixture {
 protected:
  CanvasInputTest() {
    RectTransform* rect = Box("Button", {0.5f, 0.5f}, {0, 0}, {200, 100});
    image = rect->GameObject().AddComponent<Image>();
    button = rect->GameObject().AddComponent<Button>();
    button->OnClick.Subscribe([this] { ++clicks; });
  }
  /// A press and a release a few frames apart, at `at` and then `releaseAt`.
  void Tap(Vec2 at, Vec2 releaseAt) {
    Input& input = engine.GetInput();
    input.PressPointer(at);
    Frames(1);
    pressTaken = input.PointerCapturedByUi();
    input.MovePointer(releaseAt);
    Frames(2);
    input.ReleasePointer(releaseAt);
    Frames(1);
  }

  Image* image = nullptr;
  Button* button = nullptr;
  int clicks = 0;
  bool pressTaken = false;
};

TEST_F(CanvasInputTest, APressAndReleaseOnTheButtonClicksAndIsKeptFromTheGame) {
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(pressTaken);
  EXPECT_TRUE(engine.GetInput().PointerCapturedByUi()) << "still taken in the frame of the release";
  Frames(1);
  EXPECT_FALSE(engine.GetInput().PointerCapturedByUi()) << "free again after the release";
  EXPECT_EQ(button->CurrentState(), SelectionState::Selected);
}

TEST_F(CanvasInputTest, APressThatLeavesTheButtonOrStartsElsewhereDoesNotClick) {
  Tap({270, 480}, {100, 100});
  EXPECT_EQ(clicks, 0) << "released off the button";
  Tap({100, 100}, {270, 480});
  EXPECT_EQ(clicks, 0) << "pressed off the button";
  EXPECT_FALSE(pressTaken) << "a press on nothing of the UI reaches the game";
}

TEST_F(CanvasInputTest, ANonInteractableOrHiddenButtonTakesNothing) {
  button->SetInteractable(false);
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(pressTaken);
  EXPECT_EQ(button->CurrentState(), SelectionState::Disabled);

  button->SetInteractable(true);
  button->GameObject().SetActive(false);
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 0);
}

TEST_F(CanvasInputTest, GroupsBlockThePointerAndUnblockingOnesMakeTheirButtonsUnreachable) {
  // A full-screen cover over the button takes every press, the button's too.
  RectTransform* cover = Box("Cover", {0, 0}, {0, 0}, {0, 0});
  cover->AnchorMax = Vec2(1.0f);
  auto* coverGroup = cover->GameObject().AddComponent<UiGroup>();
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(pressTaken);
  Tap({10, 10}, {10, 10});
  EXPECT_TRUE(pressTaken);

  // A cover that does not block lets presses through to the button below.
  coverGroup->BlocksInput = false;
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 1);

  // A group above the button that does not block makes it unreachable.
  cover->GameObject().SetActive(false);
  auto* buttonGroup = button->GameObject().AddComponent<UiGroup>();
  buttonGroup->BlocksInput = false;
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(pressTaken);
}

TEST_F(CanvasInputTest, TheHigherSortOrderIsOnTop) {
  SceneObject* overlay = engine.CreateObject("Overlay");
  auto* top = overlay->AddComponent<Canvas>();
  top->SortOrder = 5;
  overlay->AddComponent<UiGroup>();
  EXPECT_EQ(UiSystem::Of(engine).HitTest({270, 480}).group, overlay->GetComponent<UiGroup>());
  top->SortOrder = -5;
  EXPECT_EQ(UiSystem::Of(engine).HitTest({270, 480}).button, button);
}

TEST_F(CanvasInputTest, StatesTintTheTargetGraphicOverTheFadeDuration) {
  button->Colors.PressedColor = Rgba(1.0f, 0.0f, 0.0f, 1.0f);
  button->Colors.FadeDuration = 0.1f;
  Input& input = engine.GetInput();
  input.PressPointer({270, 480});
  Frames(1);
  EXPECT_EQ(button->CurrentState(), SelectionState::Pressed);
  EXPECT_GT(image->Tint().g, 0.5f) << "the fade has only begun";
  Frames(8);
  EXPECT_NEAR(image->Tint().g, 0.0f, 1e-4f);
  // Unscaled time: a stopped game clock does not stop the fade.
  engine.GetClock().SetTimeScale(0.0f);
  input.MovePointer({10, 10});
  Frames(8);
  EXPECT_EQ(button->CurrentState(), SelectionState::Normal);
  EXPECT_NEAR(image->Tint().g, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace crumble::host::ui
