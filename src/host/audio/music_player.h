// Plays a music loop from its scene's start: the menu's and each level's. The music goes on until
// the next scene's player starts another (the same music keeps playing without a break).
//
//   { "type": "MusicPlayer", "Music": "sounds/music_level.wav", "Volume": 0.8 }
#pragma once

#include <memory>

#include "host/audio/sound_clip.h"
#include "host/component.h"

namespace crumble::host {

class MusicPlayer : public Component {
 public:
  std::shared_ptr<SoundClip> Music;
  /// Times the music volume preference. [Limit: 0..1]
  float Volume = 1.0f;

  void Start() override;
};

}  // namespace crumble::host
