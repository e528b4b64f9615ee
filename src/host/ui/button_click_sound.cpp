/*
 * Adds itself to the engine's UiSystem while enabled, which picks one such component to play for
 * each click.
 */
#include "host/ui/button_click_sound.h"

#include "host/audio/audio.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/ui/canvas.h"

namespace crumble::host::ui {

namespace {
const bool registered = RegisterComponent<ButtonClickSound>("ButtonClickSound", [](auto& type) {
  type.Field("Sound", &ButtonClickSound::Sound).Field("Volume", &ButtonClickSound::Volume, 0.0f, 1.0f);
});
}  // namespace

void ButtonClickSound::Play() {
  if (Sound) AudioOf(GameObject().GetEngine()).PlaySound(Sound, Volume);
}

void ButtonClickSound::OnEnable() { UiSystem::Of(GameObject().GetEngine()).AddClickSound(*this); }

void ButtonClickSound::OnDisable() {
  // Uses Find, not Of, so that going away does not create a UI system just to leave it.
  if (UiSystem* ui = UiSystem::Find(GameObject().GetEngine())) ui->RemoveClickSound(*this);
}

}  // namespace crumble::host::ui
