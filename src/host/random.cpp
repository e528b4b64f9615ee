#include "host/random.h"

#include <cmath>

#include "host/engine.h"

namespace crumble::host {

uint64_t Random::Below(uint64_t span) {
  if (span == 0) return 0;
  // Reject the top partial block of the 64-bit range, so every residue is equally likely.
  uint64_t limit = UINT64_MAX - (UINT64_MAX % span + 1) % span;
  for (;;) {
    uint64_t bits = engine_();
    if (bits <= limit) return bits % span;
  }
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(min));
  return int(int64_t(min) + int64_t(Below(span)));
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // A closed grid of 2^24 steps: both ends can be drawn, every step exactly representable.
  constexpr uint64_t Steps = uint64_t(1) << 24;
  float t = float(Below(Steps + 1)) / float(Steps);
  // One operation a statement: no compiler may fuse them into a multiply-add that rounds otherwise.
  float span = max - min;
  if (std::isinf(span)) {
    // Ends so far apart that their distance overflows: weigh the two ends instead (each product
    // stays finite, and so does their sum, since the ends have opposite signs).
    float fromMin = min * (1.0f - t);
    float fromMax = max * t;
    return fromMin + fromMax;
  }
  float offset = span * t;
  return min + offset;
}

namespace {
/// x² + y² + z², one operation a statement (see Range).
float SquaredLength(Vec3 v) {
  float xx = v.x * v.x;
  float yy = v.y * v.y;
  float zz = v.z * v.z;
  float sum = xx + yy;
  return sum + zz;
}
}  // namespace

Vec3 Random::InsideUnitSphere() {
  // Rejection from the enclosing cube: uniform in the ball, with nothing but arithmetic.
  for (;;) {
    float x = Range(-1.0f, 1.0f);
    float y = Range(-1.0f, 1.0f);
    float z = Range(-1.0f, 1.0f);
    Vec3 v(x, y, z);
    if (SquaredLength(v) <= 1.0f) return v;
  }
}

Vec3 Random::OnUnitSphere() {
  // A point of the ball pushed out to the surface (square roots round the same everywhere).
  for (;;) {
    Vec3 v = InsideUnitSphere();
    float squared = SquaredLength(v);
    if (squared > 1e-6f) return v / std::sqrt(squared);
  }
}

Random& Rng() { return Engine::Current().GetRandom(); }

}  // namespace crumble::host
