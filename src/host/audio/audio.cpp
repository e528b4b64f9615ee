/*
 * Holds WAV and OGG clips whole in memory and plays them through SDL_mixer: effects as decoded
 * chunks on mixing channels, music as one looping track. Open starts the device and Close undoes
 * it; in between, a clip is decoded on its first play and kept in chunks_. Without a device calls
 * stay silent, but the music asked for is remembered in music_ for a later Open. Volumes are
 * percentages in the engine's preferences, multiplied by the caller's own volume.
 */
#include "host/audio/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "host/log.h"

namespace crumble::host {
namespace {

// The size tests come first so that memcmp stays inside the buffer: WAVE at byte 8 needs 12 bytes.
bool LooksLikeSound(const std::vector<uint8_t>& b) {
  bool wave = b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
  bool ogg = b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0;
  return wave || ogg;
}

const bool registered = RegisterAssetLoader<SoundClip>([](const AssetLoadRequest& request) {
  std::ifstream in(request.file, std::ios::binary);
  if (!in) throw ContentError(request.contentPath, "", "cannot open the sound");
  auto clip = std::make_shared<SoundClip>();
  clip->contentPath = request.contentPath;
  // Sounds are short effects and a music loop: anything past 64 MiB is not a sound of this game.
  constexpr std::streamoff Largest = 64ll << 20;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size > Largest) throw ContentError(request.contentPath, "", "the sound is larger than 64 MiB");
  in.seekg(0);
  clip->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!LooksLikeSound(clip->bytes)) throw ContentError(request.contentPath, "offset 0", "not a WAV or OGG file");
  return clip;
});

int Percent(int v) { return std::clamp(v, 0, 100); }

}  // namespace

Audio::~Audio() { Close(); }

bool Audio::Open(Engine& engine) {
  engine_ = &engine;
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarning(std::string("Audio: no audio (") + SDL_GetError() + "); the game runs silent");
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    LogWarning(std::string("Audio: no audio device (") + Mix_GetError() + "); the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  Mix_AllocateChannels(24);
  open_ = true;
  if (music_) {
    // Moved to a local first: PlayMusic takes its clip by reference and calls StopMusic, whose
    // reset of music_ would empty the argument too.
    auto music = std::move(music_);
    PlayMusic(music, musicClipVolume_);
  }
  return true;
}

void Audio::Close() {
  if (!open_) return;
  // Playback stops before anything is freed, and chunks and music go before the mixer closes.
  // music_ is kept, so a later Open starts that track again.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (playingMusic_) Mix_FreeMusic(static_cast<Mix_Music*>(playingMusic_));
  playingMusic_ = nullptr;
  for (auto& [key, entry] : chunks_) Mix_FreeChunk(entry.second);
  chunks_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

// The key is the clip's address; the entry also holds the clip, so that address cannot pass to
// another clip while the chunk is cached.
Mix_Chunk* Audio::ChunkOf(const std::shared_ptr<const SoundClip>& clip) {
  auto it = chunks_.find(clip.get());
  if (it != chunks_.end()) return it->second.second;
  SDL_RWops* rw = SDL_RWFromConstMem(clip->bytes.data(), int(clip->bytes.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) LogWarning("Audio: cannot decode " + clip->contentPath + ": " + Mix_GetError());
  // A clip that cannot be decoded is remembered too, so it is not tried every time.
  chunks_[clip.get()] = {clip, chunk};
  return chunk;
}

void Audio::PlaySound(const std::shared_ptr<const SoundClip>& clip, float volume) {
  if (!clip) return;
  ++soundsRequested_;
  if (!open_) return;
  Mix_Chunk* chunk = ChunkOf(clip);
  if (!chunk) return;
  // With volume 0.5 and effects at 50 percent, v is 0.25, and a quarter of MIX_MAX_VOLUME (128)
  // gives 32.
  float v = std::clamp(volume, 0.0f, 1.0f) * float(EffectsVolume()) / 100.0f;
  Mix_VolumeChunk(chunk, int(std::lround(v * MIX_MAX_VOLUME)));
  // No free channel: the effect is dropped, which a busy moment can afford.
  Mix_PlayChannel(-1, chunk, 0);
}

void Audio::PlayMusic(const std::shared_ptr<const SoundClip>& clip, float volume) {
  musicClipVolume_ = std::clamp(volume, 0.0f, 1.0f);
  // Asking for the playing clip again changes only its volume, without a restart. A clip that
  // failed to decode leaves playingMusic_ null, so while audio is open it is tried again.
  if (clip && clip == music_ && (playingMusic_ || !open_)) {
    ApplyMusicVolume();
    return;
  }
  StopMusic();
  music_ = clip;
  if (!open_ || !clip) return;
  SDL_RWops* rw = SDL_RWFromConstMem(clip->bytes.data(), int(clip->bytes.size()));
  playingMusic_ = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
  if (!playingMusic_) {
    LogWarning("Audio: cannot decode " + clip->contentPath + ": " + Mix_GetError());
    return;
  }
  ApplyMusicVolume();
  Mix_PlayMusic(static_cast<Mix_Music*>(playingMusic_), -1);
}

void Audio::StopMusic() {
  if (playingMusic_) {
    Mix_HaltMusic();
    Mix_FreeMusic(static_cast<Mix_Music*>(playingMusic_));
    playingMusic_ = nullptr;
  }
  // Released last: the music streams from the clip's bytes, which music_ keeps alive until
  // Mix_FreeMusic is done.
  music_.reset();
}

void Audio::ApplyMusicVolume() {
  if (!open_) return;
  Mix_VolumeMusic(int(std::lround(musicClipVolume_ * float(MusicVolume()) / 100.0f * MIX_MAX_VOLUME)));
}

int Audio::MusicVolume() const { return engine_ ? Percent(engine_->GetPreferences().GetInt(MusicVolumeKey, 70)) : 70; }
int Audio::EffectsVolume() const {
  return engine_ ? Percent(engine_->GetPreferences().GetInt(EffectsVolumeKey, 100)) : 100;
}
void Audio::SetMusicVolume(int percent) {
  if (engine_) engine_->GetPreferences().SetInt(MusicVolumeKey, Percent(percent));
  ApplyMusicVolume();
}
// Nothing to apply here: PlaySound reads the preference at each call, so the change is heard from
// the next effect on.
void Audio::SetEffectsVolume(int percent) {
  if (engine_) engine_->GetPreferences().SetInt(EffectsVolumeKey, Percent(percent));
}

Audio& AudioOf(Engine& engine) {
  Audio& audio = engine.Service<Audio>();
  audio.SetEngine(engine);
  return audio;
}

}  // namespace crumble::host
