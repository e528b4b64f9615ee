/*
 * Checks that a button state change tints the graphics on the button's object and its children,
 * not just one target image. The tests call the state transition directly through a probe
 * subclass, then read the tints back, at once for an instant change or after some frames for a
 * fade.
 */
#include "hud/multi_graphics_button.h"

#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/ui/image.h"
#include "host/ui/text_label.h"

namespace crumble {
namespace {

/// Reaches the state transition the UI calls.
class ProbeButton : public MultiGraphicsButton {
 public:
  using MultiGraphicsButton::DoStateTransition;
};

TEST(MultiGraphicsButton, TintsEveryGraphicOfItsTreeAndAnUnknownStateWhite) {
  host::Engine engine;
  host::SceneObject* object = engine.CreateObject("Button");
  auto* background = object->AddComponent<host::ui::Image>();
  host::SceneObject* labelObject = engine.CreateObject("Label", object);
  auto* label = labelObject->AddComponent<host::ui::TextLabel>();
  labelObject->SetActive(false);  // inactive graphics are tinted too
  auto* button = object->AddComponent<ProbeButton>();
  button->Colors.PressedColor = Rgba(0.2f, 0.3f, 0.4f, 0.5f);
  button->Colors.ColorMultiplier = 2.0f;  // the plain button's; not applied here

  // If the multiplier of 2 were applied, red would come out as 0.4 instead of 0.2.
  button->DoStateTransition(host::ui::SelectionState::Pressed, true);
  EXPECT_EQ(background->Tint(), Rgba(0.2f, 0.3f, 0.4f, 0.5f));
  EXPECT_EQ(label->Tint(), Rgba(0.2f, 0.3f, 0.4f, 0.5f));
  // The cast makes a state the button has no colour for; white then replaces the pressed tint
  // instead of leaving it in place.
  button->DoStateTransition(static_cast<host::ui::SelectionState>(7), true);
  EXPECT_EQ(background->Tint(), Rgba(1.0f));
  EXPECT_EQ(label->Tint(), Rgba(1.0f));
}

TEST(MultiGraphicsButton, WithoutGraphicsNothingIsTintedUntilSomeAppear) {
  host::Engine engine;
  host::SceneObject* object = engine.CreateObject("Button");
  auto* button = object->AddComponent<ProbeButton>();
  button->Colors.DisabledColor = Rgba(0.5f);
  // The object has no graphics yet, so this must simply do nothing. The image added next stays
  // white, as a past transition is not applied to later graphics.
  button->DoStateTransition(host::ui::SelectionState::Disabled, true);
  auto* image = engine.CreateObject("Image", object)->AddComponent<host::ui::Image>();
  EXPECT_EQ(image->Tint(), Rgba(1.0f));
  // Repeating the same state now reaches the new image. Without the instant flag the tint needs
  // the frames below to arrive.
  button->DoStateTransition(host::ui::SelectionState::Disabled, false);
  // Over the fade duration, on unscaled time.
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  EXPECT_EQ(image->Tint(), Rgba(0.5f));
}

}  // namespace
}  // namespace crumble
