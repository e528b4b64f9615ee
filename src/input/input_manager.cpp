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
  Vec2 position = input.PointerPosition();
  if (input.PointerWentDown()) OnTouchStarted.Raise({position, host::GameTime()});
  if (input.PointerIsHeld()) OnTouch.Raise(position);
  if (input.PointerWentUp()) OnTouchEnded.Raise({position, host::GameTime()});
}

}  // namespace crumble
