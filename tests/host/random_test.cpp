#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "host/random.h"

namespace crumble::host {
namespace {

// The numbers a seed gives are this game's own, not a standard library's: these are what every
// build (libstdc++ on desktops, libc++ on phones) must draw for seed 42. A change here changes
// every seeded run, so it must be made on purpose.
TEST(RandomTest, ASeedDrawsTheSameNumbersOnEveryPlatform) {
  // The bits underneath: the standard fixes mt19937_64's 10,000th output.
  std::mt19937_64 bits;
  bits.discard(9999);
  EXPECT_EQ(bits(), 9981545732273789042ull);

  Random random(42);
  std::vector<int> ints;
  ints.reserve(6);
  for (int i = 0; i < 6; ++i) ints.push_back(random.Range(0, 100));
  std::vector<float> floats;
  floats.reserve(3);
  for (int i = 0; i < 3; ++i) floats.push_back(random.Range(-1.0f, 1.0f));
  Vec3 inside = random.InsideUnitSphere();
  Vec3 on = random.OnUnitSphere();
  uint64_t below = random.Below(1000000007ull);
  EXPECT_EQ(ints, (std::vector<int>{6, 24, 50, 62, 81, 28}));
  EXPECT_EQ(floats, (std::vector<float>{0x1.2a7748p-1f, -0x1.658724p-1f, -0x1.8acd7p-1f}));
  EXPECT_EQ(inside, Vec3(-0x1.c9058p-5f, 0x1.cdb4fcp-1f, -0x1.79f4ap-3f));
  EXPECT_EQ(on, Vec3(0x1.a24f3cp-1f, -0x1.057b04p-4f, -0x1.256a72p-1f));
  EXPECT_EQ(below, 923963295ull);

  Random again(42);
  EXPECT_EQ(again.Range(0, 100), 6) << "a seed starts the same stream";
  again.Seed(42);
  EXPECT_EQ(again.Range(0, 100), 6) << "and seeding again restarts it";
}

TEST(RandomTest, RangesStayInsideTheirBoundsAndCoverTheirEnds) {
  Random random(7);
  EXPECT_EQ(random.Range(4, 4), 4);
  EXPECT_EQ(random.Range(4, 2), 4);
  EXPECT_EQ(random.Range(2.0f, 2.0f), 2.0f);
  EXPECT_EQ(random.Range(3.0f, -1.0f), 3.0f);
  EXPECT_EQ(random.Index(0), 0);
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_EQ(random.Below(1), 0u);
  // The widest spans do not overflow.
  for (int i = 0; i < 1000; ++i) {
    int wide = random.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    ASSERT_LT(wide, std::numeric_limits<int>::max());
    float f = random.Range(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    ASSERT_TRUE(std::isfinite(f));
  }
  EXPECT_LT(random.Below(UINT64_MAX), UINT64_MAX);
  // A one-value range gives that value; the last entry of a list can be drawn.
  EXPECT_EQ(random.Range(-5, -4), -5);
  bool lastIndex = false;
  for (int i = 0; i < 100 && !lastIndex; ++i) lastIndex = random.Index(3) == 2;
  EXPECT_TRUE(lastIndex);
  // Both ends of a float range can be drawn, nothing outside.
  bool low = false, high = false;
  for (int i = 0; i < 400000 && !(low && high); ++i) {
    float f = random.Range(0.0f, 1.0f);
    ASSERT_TRUE(f >= 0.0f && f <= 1.0f) << f;
    low = low || f < 1e-5f;
    high = high || f > 1.0f - 1e-5f;
  }
  EXPECT_TRUE(low && high);
  for (int i = 0; i < 1000; ++i) {
    float v = random.Range(-3.5f, -1.25f);
    ASSERT_TRUE(v >= -3.5f && v <= -1.25f) << v;
    ASSERT_LE(glm::length(random.InsideUnitSphere()), 1.0f + 1e-6f);
    ASSERT_NEAR(glm::length(random.OnUnitSphere()), 1.0f, 1e-5f);
  }
}

/// Pearson's chi-square of observed counts against equal expectation.
double ChiSquare(const std::vector<int>& counts, int draws) {
  double expected = double(draws) / double(counts.size());
  double sum = 0.0;
  for (int c : counts) sum += (c - expected) * (c - expected) / expected;
  return sum;
}

// A biased mapping (a plain modulo of a span that does not divide 2^64, a float grid that skips
// values) shows as a chi-square far beyond its degrees of freedom; the bounds below are the 99.99th
// percentiles, and the seeds are fixed, so the test cannot flicker.
TEST(RandomTest, DrawsAreUniform) {
  Random random(2024);
  constexpr int Draws = 200000;
  // Spans of 7 and of a third of 2^64 (where a modulo would favour the low third twice over).
  std::vector<int> sevens(7, 0);
  for (int i = 0; i < Draws; ++i) {
    int slot = random.Range(-3, 4) + 3;
    ++sevens[size_t(slot)];
  }
  EXPECT_LT(ChiSquare(sevens, Draws), 27.9) << "6 degrees of freedom";
  std::vector<int> thirds(3, 0);
  const uint64_t span = UINT64_MAX / 3 * 2;
  for (int i = 0; i < Draws; ++i) ++thirds[size_t(random.Below(span) / (span / 3 + 1))];
  EXPECT_LT(ChiSquare(thirds, Draws), 18.5) << "2 degrees of freedom";
  // Floats: 20 equal bins of [-2, 3], and the mean.
  std::vector<int> bins(20, 0);
  double sum = 0.0;
  for (int i = 0; i < Draws; ++i) {
    float f = random.Range(-2.0f, 3.0f);
    sum += f;
    ++bins[std::min<size_t>(19, size_t((f + 2.0f) / 5.0f * 20.0f))];
  }
  EXPECT_LT(ChiSquare(bins, Draws), 50.0) << "19 degrees of freedom";
  EXPECT_NEAR(sum / Draws, 0.5, 0.02);
  // Directions: each octant as often.
  std::vector<int> octants(8, 0), ballOctants(8, 0);
  constexpr int Points = 80000;
  for (int i = 0; i < Points; ++i) {
    auto octant = [](Vec3 v) { return size_t(v.x > 0) + 2 * size_t(v.y > 0) + 4 * size_t(v.z > 0); };
    ++octants[octant(random.OnUnitSphere())];
    Vec3 inside = random.InsideUnitSphere();
    ++ballOctants[octant(inside)];
  }
  EXPECT_LT(ChiSquare(octants, Points), 29.9) << "7 degrees of freedom";
  EXPECT_LT(ChiSquare(ballOctants, Points), 29.9) << "7 degrees of freedom";
  // Inside the ball, the radius is uniform in volume: half the points lie within 0.5^(1/3).
  int inner = 0;
  for (int i = 0; i < Points; ++i) inner += glm::length(random.InsideUnitSphere()) < std::cbrt(0.5f);
  EXPECT_NEAR(double(inner) / Points, 0.5, 0.01);
}

}  // namespace
}  // namespace crumble::host
