/*
 * Registers the component with its two content fields and, at Start, hands its clip and volume to
 * the audio of the object's engine.
 */
#include "host/audio/music_player.h"

#include "host/audio/audio.h"
#include "host/component_registry.h"
#include "host/engine.h"

namespace crumble::host {
namespace {
const bool registered = RegisterComponent<MusicPlayer>("MusicPlayer", [](auto& type) {
  type.Field("Music", &MusicPlayer::Music).Field("Volume", &MusicPlayer::Volume, 0.0f, 1.0f);
});
}  // namespace

void MusicPlayer::Start() { AudioOf(GameObject().GetEngine()).PlayMusic(Music, Volume); }

}  // namespace crumble::host
