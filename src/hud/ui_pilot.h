// Presses the screens' buttons as a player would, through the real input path: when the menu's
// play button or the results screen's continue button has been ready for a moment (shown, on top
// and interactable), the pilot puts the pointer down on its centre and lifts it in the next frame,
// feeding the engine's Input before the UI reads it. Headless runs and --autoplay use it to walk
// menu → level → results → menu → next level.
#pragma once

#include <memory>
#include <string>

#include "host/event.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host {
class Engine;
}
namespace crumble::host::ui {
class Button;
}

namespace crumble {

class UiPilot {
 public:
  /// Seconds the play button is ready before the pilot presses it. [Units: seconds of unscaled time]
  static constexpr float PlayDelay = 0.5f;
  /// Seconds the results are up before the pilot continues (the reveal takes about a second).
  static constexpr float ContinueDelay = 2.0f;

  /// The engine's pilot, started on first use; it acts at the start of every frame from now on.
  static UiPilot& Attach(host::Engine& engine);

  /// False: the pilot leaves the results on screen (a run that looks at one level stays in it).
  bool PressContinue = true;

  /// Raised with the button's object name when the pilot lifts the pointer off a button.
  host::Event<const std::string&> OnPressed;
  int Presses() const { return presses; }

 private:
  void Step();
  /// The button to press now and how long it must be ready first, or null.
  host::ui::Button* Target(float& delay) const;

  host::Engine* engine = nullptr;
  host::Ref<host::ui::Button> ready;
  float readySince = 0.0f;
  bool pressing = false;
  Vec2 pressedAt{0.0f};
  int presses = 0;
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

}  // namespace crumble
