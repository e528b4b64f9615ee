// The game's sound: short effects mixed over one music loop, through SDL2_mixer. The device opens
// only when the app asks for it (a windowed run); headless runs, tests and machines without an
// audio device stay silent, and every call is then a cheap no-op that reports no error.
//
// Volumes are preferences ("MUSIC_VOLUME" and "EFFECTS_VOLUME", percent 0..100, defaults 70 and
// 100), kept with the others in the preferences file.
//
//   host::AudioOf(engine).PlaySound(*clip, 0.8f);
//   host::AudioOf(engine).PlayMusic(music);      // loops until another music or StopMusic
#pragma once

#include <map>
#include <memory>

#include "host/audio/sound_clip.h"

struct Mix_Chunk;

namespace crumble::host {

class Engine;

inline constexpr const char* MusicVolumeKey = "MUSIC_VOLUME";
inline constexpr const char* EffectsVolumeKey = "EFFECTS_VOLUME";

class Audio {
 public:
  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Opens the default audio device. False (and silent from then on) when there is none.
  bool Open(Engine& engine);
  bool IsOpen() const { return open_; }
  /// The engine whose preferences hold the volumes.
  void SetEngine(Engine& engine) { engine_ = &engine; }

  /// Plays an effect once at `volume` (0..1) times the effects volume.
  void PlaySound(const std::shared_ptr<const SoundClip>& clip, float volume = 1.0f);
  /// Loops `clip` as the music, replacing the music playing; the same clip again keeps playing.
  void PlayMusic(const std::shared_ptr<const SoundClip>& clip, float volume = 1.0f);
  void StopMusic();
  /// The music asked for last (null after StopMusic), whether or not it can be heard.
  const SoundClip* CurrentMusic() const { return music_.get(); }
  /// Effects asked for so far, heard or not (silent runs count too).
  int SoundsRequested() const { return soundsRequested_; }

  /// Volumes in percent 0..100, read from and written to the preferences.
  int MusicVolume() const;
  int EffectsVolume() const;
  void SetMusicVolume(int percent);
  void SetEffectsVolume(int percent);

 private:
  Mix_Chunk* ChunkOf(const std::shared_ptr<const SoundClip>& clip);
  void ApplyMusicVolume();
  void Close();

  Engine* engine_ = nullptr;
  bool open_ = false;
  int soundsRequested_ = 0;
  float musicClipVolume_ = 1.0f;
  std::shared_ptr<const SoundClip> music_;
  // The decoded music (a Mix_Music, which the mixer's header declares under a reserved name).
  void* playingMusic_ = nullptr;
  // Decoded effects, freed before the device closes. Keyed by the clip, which the entry keeps alive.
  std::map<const SoundClip*, std::pair<std::shared_ptr<const SoundClip>, Mix_Chunk*>> chunks_;
};

/// The engine's audio (silent until Open).
Audio& AudioOf(Engine& engine);

}  // namespace crumble::host
