/*
 * Adds itself to the gameplay controller's object and listens to its load events. The menu event
 * opens a window in which input is polled, and Play or a loaded level closes it.
 */
#include "flow/menu_play.h"

#include "flow/gameplay_controller.h"
#include "host/engine.h"
#include "host/input.h"
#include "host/scene_object.h"

namespace crumble {

void MenuPlay::Attach(host::Engine& engine, bool autoplay) {
  auto* gameplay = engine.FindObjectOfType<GameplayController>();
  if (!gameplay) return;
  // On the controller's object, which survives every scene load.
  auto* play = gameplay->GameObject().AddComponent<MenuPlay>();
  play->controller = gameplay;
  play->autoplay = autoplay;
  gameplay->OnMenuLoaded.Subscribe(play->GetLifetime(), [play] { play->OnMenuShown(); });
  gameplay->OnLevelLoaded.Subscribe(play->GetLifetime(), [play] { play->menuShown = false; });
}

void MenuPlay::OnMenuShown() {
  // Set before Play, which clears it again; the other order would leave input open during the
  // load.
  menuShown = true;
  if (autoplay) Play();
}

void MenuPlay::Update() {
  if (!menuShown) return;
  const host::Input& input = GameObject().GetEngine().GetInput();
  if (input.PointerWentUp() || input.KeyWentDown("return") || input.KeyWentDown("space")) Play();
}

void MenuPlay::Play() {
  // Cleared first so that one menu visit gives one request. LoadNextLevel accepts calls during a
  // load, and a second press would advance the stored progress again.
  menuShown = false;
  if (controller) controller->LoadNextLevel();
}

}  // namespace crumble
