// A button: a press that starts and ends on it is a click. It tints its target graphic by state:
// normal, highlighted (the pointer rests over it), pressed (held down on it), selected (clicked
// last) and disabled (not interactable), cross-fading over FadeDuration of unscaled time.
// Subclasses may tint differently by overriding DoStateTransition.
#pragma once

#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host::ui {

class Graphic;

enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

/// A button's colour for each state, and how long it takes to reach one.
struct ColorBlock {
  Rgba NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Rgba HighlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Rgba PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Rgba SelectedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Rgba DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  /// Multiplies the state colour (the plain transition only). [Limit: 1..5]
  float ColorMultiplier = 1.0f;
  /// [Units: seconds of unscaled time] [Limit: 0..10]
  float FadeDuration = 0.1f;
};

class Button : public Component {
 public:
  ColorBlock Colors;
  /// The graphic the plain transition tints; by default the first graphic on the button's object.
  Ref<Graphic> TargetGraphic;
  /// Raised when the button is clicked (pressed and released on it while interactable).
  Event<> OnClick;

  bool Interactable() const { return interactable; }
  void SetInteractable(bool value);
  SelectionState CurrentState() const { return state; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Moves the button to `next` (the UI calls it as the pointer comes and goes); tints on change.
  void SetState(SelectionState next, bool instant = false);
  /// Plays the UI's click sound and raises OnClick when interactable (the UI calls it for a
  /// completed press).
  void Press();

 protected:
  /// Tints for a new state; `instant` skips the fade.
  virtual void DoStateTransition(SelectionState next, bool instant);

 private:
  bool interactable = true;
  /// Enabled on an active object: only then do state changes tint (not while a scene is read).
  bool live = false;
  SelectionState state = SelectionState::Normal;
};

}  // namespace crumble::host::ui
