// Our own small sound synthesiser, so that the game's effects and music need no recording: a sound
// is a sum of layers, each an oscillator (sine, square, saw, triangle or noise) with a frequency
// sweep, an attack-decay envelope and optional vibrato, or a list of notes played by one oscillator.
// crumble-sfx turns a JSON recipe into a 16-bit mono WAV file:
//
//   {
//     "SampleRate": 22050,                          [Limit: 8000..48000]
//     "Duration": 0.3,                              seconds [Limit: 0.01..60]
//     "Volume": 0.8,                                of the mix, which is clipped to -1..1 [Limit: 0..1]
//     "Layers": [
//       {"Wave": "Square", "Frequency": [440, 110], "Volume": 0.5,
//        "Start": 0, "Length": 0.3, "Attack": 0.005, "Decay": 0.25,
//        "Vibrato": {"Depth": 0.02, "Rate": 8}, "DutyCycle": 0.5},
//       {"Wave": "Triangle", "Volume": 0.4, "Attack": 0.01, "Decay": 0.2,
//        "Notes": [[440, 0.0, 0.25], [550, 0.25, 0.25]]}     frequency, start, length
//     ]
//   }
//
// Frequencies 20..20000 Hz (sweeps go exponentially from the first to the second), times within
// 0..60 s. A layer's envelope rises over Attack and falls to nothing over Decay at the end of its
// Length (of each note, for notes). A mistake is a ContentError naming the recipe and the place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/field_codec.h"
#include "host/read_context.h"

namespace crumble::host {

enum class SfxWave { Sine, Square, Saw, Triangle, Noise };

struct SfxNote {
  float frequency = 440.0f;
  float start = 0.0f;
  float length = 0.1f;
};

struct SfxLayer {
  SfxWave wave = SfxWave::Sine;
  float startFrequency = 440.0f;
  float endFrequency = 440.0f;
  float volume = 1.0f;
  float start = 0.0f;
  /// Negative: to the end of the sound.
  float length = -1.0f;
  float attack = 0.005f;
  float decay = 0.1f;
  float vibratoDepth = 0.0f;
  float vibratoRate = 0.0f;
  float dutyCycle = 0.5f;
  std::vector<SfxNote> notes;
};

struct SfxRecipe {
  int sampleRate = 22050;
  float duration = 0.3f;
  float volume = 0.8f;
  uint32_t seed = 1;
  std::vector<SfxLayer> layers;

  /// Reads and checks a recipe; `ctx` names the file in errors.
  static SfxRecipe FromJson(const Json& json, ReadContext& ctx);
};

/// The recipe's samples, -1..1.
std::vector<float> Synthesize(const SfxRecipe& recipe);
/// A RIFF/WAVE file of 16-bit mono samples.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate);

}  // namespace crumble::host
