#include "host/random.h"

#include <cmath>

#include "host/engine.h"

namespace crumble::host {

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<int> d(min, maxExclusive - 1);
  return d(engine_);
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // uniform_real_distribution is half-open; draw on a closed grid of 2^24 steps instead.
  std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
  float t = float(d(engine_)) / float(1u << 24);
  return min + (max - min) * t;
}

Vec3 Random::OnUnitSphere() {
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (;;) {
    Vec3 v(n(engine_), n(engine_), n(engine_));
    float len = glm::length(v);
    if (len > 1e-6f) return v / len;
  }
}

Vec3 Random::InsideUnitSphere() {
  float r = std::cbrt(Range(0.0f, 1.0f));
  return OnUnitSphere() * r;
}

Random& Rng() { return Engine::Current().GetRandom(); }

}  // namespace crumble::host
