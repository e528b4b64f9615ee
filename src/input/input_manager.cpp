#include "input/input_manager.h"

#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<InputManager>("InputManager");
}

void InputManager::Update() {
  const host::Input& input = GameObject().GetEngine().GetInput();
  // A press on a button or a blocking panel belongs to the UI: no gesture comes of it.
  if (input.PointerCapturedByUi()) return;
  Vec2 position = input.PointerPosition();
  if (input.PointerWentDown()) OnTouchStarted.Raise({position, host::GameTime()});
  if (input.PointerIsHeld()) OnTouch.Raise(position);
  if (input.PointerWentUp()) OnTouchEnded.Raise({position, host::GameTime()});
}

}  // namespace crumble
