/*
 * Replaces the button's state transition with one that fades a whole set of graphics to the colour
 * of the new state. The set is gathered on demand and kept for later transitions.
 */
#include "hud/multi_graphics_button.h"

#include "host/component_registry.h"
#include "host/scene_object.h"
#include "host/ui/graphic.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<MultiGraphicsButton>("MultiGraphicsButton", [](auto& type) {
  type.Field("Colors", &host::ui::Button::Colors)
      .Field("TargetGraphic", &host::ui::Button::TargetGraphic)
      .Setter("Interactable", &host::ui::Button::SetInteractable);
});
}  // namespace

void MultiGraphicsButton::DoStateTransition(host::ui::SelectionState state, bool instant) {
  using host::ui::SelectionState;
  Rgba color;
  switch (state) {
    case SelectionState::Normal: color = Colors.NormalColor; break;
    case SelectionState::Highlighted: color = Colors.HighlightedColor; break;
    case SelectionState::Pressed: color = Colors.PressedColor; break;
    case SelectionState::Selected: color = Colors.SelectedColor; break;
    case SelectionState::Disabled: color = Colors.DisabledColor; break;
    default: color = Rgba(1.0f, 1.0f, 1.0f, 1.0f); break;
  }
  // Searched only while the list is empty, so a graphic added under the button after that is not
  // tinted.
  if (graphics.empty())
    for (host::ui::Graphic* g : GameObject().GetComponentsInChildren<host::ui::Graphic>(true)) graphics.emplace_back(g);
  // References that no longer yield a graphic are skipped; an instant change is a fade of zero
  // seconds.
  for (const auto& g : graphics)
    if (host::ui::Graphic* graphic = g.Get())
      graphic->CrossFadeColor(color, instant ? 0.0f : Colors.FadeDuration, true);
}

}  // namespace crumble
