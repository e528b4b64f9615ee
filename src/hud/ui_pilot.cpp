#include "hud/ui_pilot.h"

#include "host/engine.h"
#include "host/input.h"
#include "host/scene_object.h"
#include "host/ui/button.h"
#include "host/ui/canvas.h"
#include "hud/game_level_results_screen.h"
#include "hud/play_button.h"

namespace crumble {

namespace {
/// The screen point at the centre of a button's rectangle.
Vec2 CentreOf(const host::ui::Button& button) {
  auto* rect = button.GameObject().GetComponent<host::ui::RectTransform>();
  if (rect == nullptr) return Vec2(0.0f);
  Vec2 corners[4];
  rect->GetScreenCorners(corners);
  return (corners[0] + corners[2]) * 0.5f;
}
}  // namespace

UiPilot& UiPilot::Attach(host::Engine& engine) {
  UiPilot& pilot = engine.Service<UiPilot>();
  if (pilot.engine != nullptr) return pilot;
  pilot.engine = &engine;
  std::weak_ptr<const void> lifetime = pilot.alive;
  UiPilot* p = &pilot;
  engine.OnFrameBegin.Subscribe(lifetime, [p] { p->Step(); });
  return pilot;
}

host::ui::Button* UiPilot::Target(float& delay) const {
  host::ui::UiSystem* ui = host::ui::UiSystem::Find(*engine);
  if (ui == nullptr) return nullptr;
  // Ready: what a press at its centre would reach, as a finger would.
  auto reachable = [&](host::ui::Button* b) {
    return b != nullptr && b->IsActiveAndEnabled() && b->Interactable() && ui->HitTest(CentreOf(*b)).button == b;
  };
  // Buttons live under canvases: walking their small trees each frame costs little, where a
  // search of every component in the scene (thousands of voxel boxes) cost half of a frame.
  for (host::ui::Canvas* canvas : ui->CanvasesInDrawOrder()) {
    const host::SceneObject& root = canvas->GameObject();
    for (PlayButton* marker : root.GetComponentsInChildren<PlayButton>())
      if (auto* button = marker->GetComponent<host::ui::Button>(); reachable(button)) {
        delay = PlayDelay;
        return button;
      }
    for (GameLevelResultsScreen* results : root.GetComponentsInChildren<GameLevelResultsScreen>())
      if (PressContinue && results->IsFinished() && reachable(results->ContinueButton.Get())) {
        delay = ContinueDelay;
        return results->ContinueButton.Get();
      }
  }
  return nullptr;
}

void UiPilot::Step() {
  host::Input& input = engine->GetInput();
  float now = engine->GetClock().UnscaledTime();
  if (pressing) {
    pressing = false;
    input.ReleasePointer(pressedAt);
    ++presses;
    if (host::ui::Button* b = ready.Get()) OnPressed.Raise(b->GameObject().Name());
    ready.Reset();
    return;
  }
  float delay = 0.0f;
  host::ui::Button* target = Target(delay);
  if (target != ready.Get()) {
    ready.Reset(target);
    readySince = now;
  }
  // A finger already down (another driver's) is left alone.
  if (target == nullptr || input.PointerIsHeld() || now - readySince < delay) return;
  pressedAt = CentreOf(*target);
  input.PressPointer(pressedAt);
  pressing = true;
}

}  // namespace crumble
