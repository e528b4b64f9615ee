// The sound every button of the UI makes when it is clicked: one component (the game's sits on the
// UI object that lives across scene loads) names the sound for all of them, so a button authored
// anywhere, in a screen or a template, clicks without saying so.
//
//   { "type": "ButtonClickSound", "Sound": "sounds/click.wav", "Volume": 0.8 }
//
// While several are enabled, the one enabled last is heard. A run without an audio device asks for
// the sound all the same and stays silent (Audio counts what was asked for).
#pragma once

#include <memory>

#include "host/audio/sound_clip.h"
#include "host/component.h"

namespace crumble::host::ui {

class ButtonClickSound : public Component {
 public:
  std::shared_ptr<SoundClip> Sound;
  /// Times the effects volume preference. [Limit: 0..1]
  float Volume = 1.0f;

  /// Asks the audio for the sound once (nothing when none is authored).
  void Play();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace crumble::host::ui
