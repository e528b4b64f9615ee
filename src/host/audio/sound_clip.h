// A sound of the content folder (WAV or OGG), kept as the file's bytes and decoded by the audio
// device when it first plays. Loading checks that the file is a RIFF/WAVE or Ogg file, so bad content
// fails at load also in runs that have no audio device.
//
//   "Sound": "sounds/hit.wav"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crumble::host {

struct SoundClip {
  std::string contentPath;
  std::vector<uint8_t> bytes;
};

}  // namespace crumble::host
