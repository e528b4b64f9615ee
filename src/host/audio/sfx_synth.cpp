/*
 * Turns a sound recipe into samples and those into the bytes of a WAV file. FromJson checks the
 * ranges of rates, frequencies, times and volumes as it reads them, so the synthesis divides by
 * them without checks of its own. Synthesize gives each layer, or each note of a layer, to
 * AddTone, which runs a fresh Oscillator, shapes it with Envelope and adds it to one shared
 * buffer. The mix is scaled and clipped once all tones are in.
 */
#include "host/audio/sfx_synth.h"

#include <algorithm>
#include <cmath>

#include "host/random.h"

namespace crumble::host {
namespace {

const bool waves = RegisterEnum<SfxWave>({{"Sine", SfxWave::Sine},
                                          {"Square", SfxWave::Square},
                                          {"Saw", SfxWave::Saw},
                                          {"Triangle", SfxWave::Triangle},
                                          {"Noise", SfxWave::Noise}});

constexpr float TwoPi = 6.28318530718f;

float ReadIn(const Json& value, ReadContext& ctx, float lo, float hi) {
  float v = ReadFloat(value, ctx);
  if (v < lo || v > hi)
    ctx.Fail("the value " + value.dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

float ReadFrequency(const Json& v, ReadContext& ctx) { return ReadIn(v, ctx, 20.0f, 20000.0f); }

// An absent key leaves SfxLayer's default, such as the length of -1 that Synthesize takes as "to
// the end". A recipe cannot write that value itself, since Length is read from 0 up.
SfxLayer ReadLayer(const Json& json, ReadContext& ctx) {
  SfxLayer l;
  ForEachMember(json, ctx,
                {"Wave", "Frequency", "Volume", "Start", "Length", "Attack", "Decay", "Vibrato", "DutyCycle", "Notes"},
                [&](const std::string& key, const Json& v) {
                  if (key == "Wave") {
                    if (!v.is_string()) FailType(v, "the name of a wave", ctx);
                    FieldCodec<SfxWave>::Read(l.wave, v, ctx);
                  } else if (key == "Frequency") {
                    if (v.is_number()) {
                      l.startFrequency = l.endFrequency = ReadFrequency(v, ctx);
                    } else {
                      if (!v.is_array() || v.size() != 2) FailType(v, "a frequency or [from, to]", ctx);
                      {
                        ReadContext::Scope a(ctx, size_t(0));
                        l.startFrequency = ReadFrequency(v[0], ctx);
                      }
                      ReadContext::Scope b(ctx, size_t(1));
                      l.endFrequency = ReadFrequency(v[1], ctx);
                    }
                  } else if (key == "Volume")
                    l.volume = ReadIn(v, ctx, 0.0f, 1.0f);
                  else if (key == "Start")
                    l.start = ReadIn(v, ctx, 0.0f, 60.0f);
                  else if (key == "Length")
                    l.length = ReadIn(v, ctx, 0.0f, 60.0f);
                  else if (key == "Attack")
                    l.attack = ReadIn(v, ctx, 0.0f, 60.0f);
                  else if (key == "Decay")
                    l.decay = ReadIn(v, ctx, 0.0f, 60.0f);
                  else if (key == "DutyCycle")
                    l.dutyCycle = ReadIn(v, ctx, 0.05f, 0.95f);
                  else if (key == "Vibrato") {
                    ForEachMember(v, ctx, {"Depth", "Rate"}, [&](const std::string& k, const Json& x) {
                      if (k == "Depth")
                        l.vibratoDepth = ReadIn(x, ctx, 0.0f, 1.0f);
                      else
                        l.vibratoRate = ReadIn(x, ctx, 0.0f, 100.0f);
                    });
                  } else if (key == "Notes") {
                    // Once a layer has notes, Synthesize takes pitch and length from them and uses
                    // the layer's Start as an offset for them all.
                    if (!v.is_array()) FailType(v, "an array of [frequency, start, length] notes", ctx);
                    if (v.size() > 100000) ctx.Fail("more than 100000 notes");
                    for (size_t i = 0; i < v.size(); ++i) {
                      ReadContext::Scope scope(ctx, i);
                      const Json& n = v[i];
                      if (!n.is_array() || n.size() != 3) FailType(n, "a note [frequency, start, length]", ctx);
                      SfxNote note;
                      {
                        ReadContext::Scope f(ctx, size_t(0));
                        note.frequency = ReadFrequency(n[0], ctx);
                      }
                      {
                        ReadContext::Scope s(ctx, size_t(1));
                        note.start = ReadIn(n[1], ctx, 0.0f, 60.0f);
                      }
                      ReadContext::Scope len(ctx, size_t(2));
                      note.length = ReadIn(n[2], ctx, 0.0f, 60.0f);
                      l.notes.push_back(note);
                    }
                  }
                });
  return l;
}

// The gain at t seconds into a tone. Rise and fall are multiplied, so a tone shorter than attack
// plus decay peaks below 1. With length 0.3, attack 0.005 and decay 0.1, t = 0.25 leaves 0.05 s
// and gives 1 * 0.5 = 0.5. An attack or decay of 0 skips its ramp and the division.
float Envelope(float t, float length, float attack, float decay) {
  if (t < 0.0f || t > length) return 0.0f;
  float rise = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
  float left = length - t;
  float fall = decay > 0.0f ? std::min(1.0f, left / decay) : 1.0f;
  return rise * fall;
}

// Keeps its place in the cycle as a phase between calls. Each call adds only that sample's step,
// so a sweep or vibrato can change the frequency without a jump in the wave. At 441 Hz and 22050
// samples a second the step is 0.02, a cycle of 50 samples.
class Oscillator {
 public:
  Oscillator(SfxWave wave, float duty, uint32_t seed) : wave_(wave), duty_(duty), noise_(seed) {}
  float Next(float frequency, float sampleRate) {
    phase_ += frequency / sampleRate;
    // Drops whole cycles, so the waves below get a phase within 0..1 even where a frequency above
    // the sample rate steps past a full cycle.
    phase_ -= std::floor(phase_);
    switch (wave_) {
      case SfxWave::Sine: return std::sin(TwoPi * phase_);
      case SfxWave::Square: return phase_ < duty_ ? 1.0f : -1.0f;
      case SfxWave::Saw: return 2.0f * phase_ - 1.0f;
      case SfxWave::Triangle: return 4.0f * std::abs(phase_ - 0.5f) - 1.0f;
      case SfxWave::Noise:
        // A new random level every half period: the frequency colours the noise.
        if (phase_ < lastPhase_ || (phase_ >= 0.5f && lastPhase_ < 0.5f)) level_ = noise_.Range(-1.0f, 1.0f);
        lastPhase_ = phase_;
        return level_;
    }
    return 0.0f;
  }

 private:
  SfxWave wave_;
  float duty_;
  float phase_ = 0.0f;
  float lastPhase_ = 0.0f;
  float level_ = 0.0f;
  Random noise_;  // the game's own mapping: a seeded sound is the same sound on every platform
};

// Adds one tone to `out`, so overlapping tones sum. Start and length become whole sample counts
// (0.5 s at 8000 is 4000), and a tone that runs past the end of `out` is cut there.
void AddTone(std::vector<float>& out, const SfxLayer& l, float from, float to, float start, float length, int rate,
             uint32_t seed) {
  Oscillator osc(l.wave, l.dutyCycle, seed);
  size_t first = size_t(std::max(0.0f, start) * float(rate));
  size_t count = size_t(length * float(rate));
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    float t = float(i) / float(rate);
    float u = length > 0.0f ? t / length : 0.0f;
    // Equal times give equal pitch ratios: from 440 to 110, halfway (u = 0.5) is 440 * 0.25^0.5 =
    // 220, not the mean of 275. `from` must not be 0, which ReadFrequency's minimum of 20 ensures.
    float f = from * std::pow(to / from, u);
    if (l.vibratoDepth > 0.0f) f *= 1.0f + l.vibratoDepth * std::sin(TwoPi * l.vibratoRate * t);
    out[first + i] += osc.Next(f, float(rate)) * l.volume * Envelope(t, length, l.attack, l.decay);
  }
}

}  // namespace

SfxRecipe SfxRecipe::FromJson(const Json& json, ReadContext& ctx) {
  SfxRecipe r;
  ForEachMember(json, ctx, {"SampleRate", "Duration", "Volume", "Seed", "Layers"},
                [&](const std::string& key, const Json& v) {
                  if (key == "SampleRate") {
                    FieldCodec<int>::Read(r.sampleRate, v, ctx);
                    if (r.sampleRate < 8000 || r.sampleRate > 48000) ctx.Fail("the sample rate must be 8000..48000");
                  } else if (key == "Duration")
                    r.duration = ReadIn(v, ctx, 0.01f, 60.0f);
                  else if (key == "Volume")
                    r.volume = ReadIn(v, ctx, 0.0f, 1.0f);
                  else if (key == "Seed")
                    FieldCodec<uint32_t>::Read(r.seed, v, ctx);
                  else {
                    if (!v.is_array()) FailType(v, "an array of layers", ctx);
                    for (size_t i = 0; i < v.size(); ++i) {
                      ReadContext::Scope scope(ctx, i);
                      r.layers.push_back(ReadLayer(v[i], ctx));
                    }
                  }
                });
  return r;
}

std::vector<float> Synthesize(const SfxRecipe& r) {
  std::vector<float> out(size_t(r.duration * float(r.sampleRate)), 0.0f);
  // Each tone takes the next seed, so with Seed 1 two notes get 2 and 3. Tones count whether they
  // are noise or not, so a layer put in front changes the noise of those after it.
  uint32_t seed = r.seed;
  for (const SfxLayer& l : r.layers) {
    if (l.notes.empty()) {
      float length = l.length < 0.0f ? r.duration - l.start : l.length;
      AddTone(out, l, l.startFrequency, l.endFrequency, l.start, length, r.sampleRate, ++seed);
    } else {
      for (const SfxNote& n : l.notes)
        AddTone(out, l, n.frequency, n.frequency, l.start + n.start, n.length, r.sampleRate, ++seed);
    }
  }
  // Volume comes before the clip, so layers may sum past 1: 1.1 becomes 0.88 at volume 0.8, while
  // 1.5 becomes 1.2 and is cut to 1.
  for (float& s : out) s = std::clamp(s * r.volume, -1.0f, 1.0f);
  return out;
}

// Writes the 44-byte header field by field, low byte first whatever the machine's own byte order,
// then the samples. The order of the pushes is the file's layout, so none may move.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  uint32_t dataBytes = uint32_t(samples.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  u32(36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(uint32_t(sampleRate));
  u32(uint32_t(sampleRate) * 2);
  u16(2);
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(dataBytes);
  // Scaling by 32767 keeps both ends within 16 bits, with -1 giving -32767; 0.5 gives 16383.5,
  // which lround takes to 16384.
  for (float s : samples) u16(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
  return b;
}

}  // namespace crumble::host
