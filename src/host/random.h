// Seeded random numbers. One generator per engine; `--seed N` makes a run reproducible.
//
// The bits come from std::mt19937_64, whose sequence the C++ standard fixes; the mappings from bits
// to ranges, points and directions are this file's own (the standard library's distributions differ
// between libraries), and use no floating-point function that may round differently elsewhere. So a
// seed means the same run on every platform the game is built for.
//
// Not thread-safe: the engine owns its generator, and game code draws from it on the main thread
// only.
#pragma once

#include <cstdint>
#include <random>

#include "host/math.h"

namespace crumble::host {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }

  /// Uniform integer in [min, max); `min` when max <= min.
  int Range(int min, int maxExclusive);
  /// Uniform float in [min, max].
  float Range(float min, float max);
  /// Uniform float in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }
  /// Uniform point inside the unit ball.
  Vec3 InsideUnitSphere();
  /// Uniform point on the unit sphere.
  Vec3 OnUnitSphere();
  /// A uniformly drawn index of a list of `count` entries (every entry can be drawn); 0 when empty.
  int Index(int count) { return Range(0, count); }
  /// Uniform integer in [0, span), without the bias of a plain modulo; 0 when span is 0.
  uint64_t Below(uint64_t span);

 private:
  std::mt19937_64 engine_;
};

/// The current engine's generator.
Random& Rng();

}  // namespace crumble::host
