/*
 * Loads the next level on each menu event of the gameplay controller, subscribed for that
 * controller's lifetime because the callback holds its raw pointer.
 */
#include "app/autoplay.h"

#include "flow/gameplay_controller.h"
#include "host/engine.h"

namespace crumble::app {

void AttachAutoplay(host::Engine& engine) {
  auto* controller = engine.FindObjectOfType<GameplayController>();
  if (!controller) return;
  controller->OnMenuLoaded.Subscribe(controller->GetLifetime(), [controller] { controller->LoadNextLevel(); });
}

}  // namespace crumble::app
