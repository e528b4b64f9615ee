/*
 * Turns what the pointer does into a button's selection state, a tint on its target graphic and a
 * click event. SetState records the state and passes a change on to DoStateTransition while the
 * button is live. Enabling starts from a fresh state and snaps to its colour, and disabling makes
 * the UiSystem let go of the button. Clicks take a separate path through Press.
 */
#include "host/ui/button.h"

#include "host/component_registry.h"
#include "host/ui/canvas.h"
#include "host/ui/graphic.h"

namespace crumble::host::ui {

namespace {
const bool colorsRegistered = RegisterStruct<ColorBlock>("ColorBlock", [](auto& type) {
  type.Field("NormalColor", &ColorBlock::NormalColor)
      .Field("HighlightedColor", &ColorBlock::HighlightedColor)
      .Field("PressedColor", &ColorBlock::PressedColor)
      .Field("SelectedColor", &ColorBlock::SelectedColor)
      .Field("DisabledColor", &ColorBlock::DisabledColor)
      .Field("ColorMultiplier", &ColorBlock::ColorMultiplier, 1.0f, 5.0f)
      .Field("FadeDuration", &ColorBlock::FadeDuration, 0.0f, 10.0f);
});
const bool registered = RegisterComponent<Button>("Button", [](auto& type) {
  type.Field("Colors", &Button::Colors)
      .Field("TargetGraphic", &Button::TargetGraphic)
      .Setter("Interactable", &Button::SetInteractable);
});
}  // namespace

void Button::Awake() {
  if (!TargetGraphic) TargetGraphic = GetComponent<Graphic>();
}

void Button::OnEnable() {
  // Back from hidden: whatever the pointer did meanwhile is forgotten.
  state = interactable ? SelectionState::Normal : SelectionState::Disabled;
  live = true;
  DoStateTransition(state, true);
}

void Button::OnDisable() {
  // Cleared first, so state changes from here on are recorded without tinting.
  live = false;
  UiSystem* ui = UiSystem::Find(GameObject().GetEngine());
  if (ui) ui->Forget(*this);
}

void Button::SetInteractable(bool value) {
  if (interactable == value) return;
  interactable = value;
  // The flag must already be set here, because SetState turns every request into Disabled while
  // interactable is false.
  SetState(value ? SelectionState::Normal : SelectionState::Disabled);
}

void Button::SetState(SelectionState next, bool instant) {
  // The pointer code may still ask for Normal or Selected on a button that was just switched off;
  // this keeps it Disabled.
  if (!interactable) next = SelectionState::Disabled;
  if (next == state) return;
  state = next;
  if (live) DoStateTransition(state, instant);
}

void Button::Press() {
  if (!interactable || !IsActiveAndEnabled()) return;
  // Heard first: a click handler may load a scene or destroy the button.
  if (UiSystem* ui = UiSystem::Find(GameObject().GetEngine())) ui->PlayClickSound();
  OnClick.Raise();
}

void Button::DoStateTransition(SelectionState next, bool instant) {
  Graphic* target = TargetGraphic.Get();
  if (target == nullptr) return;
  Rgba color;
  switch (next) {
    case SelectionState::Normal: color = Colors.NormalColor; break;
    case SelectionState::Highlighted: color = Colors.HighlightedColor; break;
    case SelectionState::Pressed: color = Colors.PressedColor; break;
    case SelectionState::Selected: color = Colors.SelectedColor; break;
    case SelectionState::Disabled: color = Colors.DisabledColor; break;
    default: color = Rgba(1.0f); break;
  }
  // The multiplier scales alpha too: the default disabled alpha of 0.5 becomes 1.0 with a
  // multiplier of 2.
  target->CrossFadeColor(color * Colors.ColorMultiplier, instant ? 0.0f : Colors.FadeDuration);
}

}  // namespace crumble::host::ui
