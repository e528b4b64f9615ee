#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/random.h"

namespace crumble::host {
namespace {

// The numbers a seed gives are this game's own, not a standard library's: these are what every
// build (libstdc++ on desktops, libc++ on phones) must draw for seed 42.
TEST(RandomTest, ASeedDrawsTheSameNumbersOnEveryPlatform) {
  Random random(42);
  std::vector<int> ints;
  for (int i = 0; i < 6; ++i) ints.push_back(random.Range(0, 100));
  std::vector<float> floats;
  for (int i = 0; i < 3; ++i) floats.push_back(random.Range(-1.0f, 1.0f));
  Vec3 inside = random.InsideUnitSphere();
  Vec3 on = random.OnUnitSphere();
  EXPECT_EQ(ints, (std::vector<int>{6, 24, 50, 62, 81, 28}));
  EXPECT_EQ(floats, (std::vector<float>{0x1.2a7748p-1f, -0x1.658724p-1f, -0x1.8acd7p-1f}));
  EXPECT_EQ(inside, Vec3(-0x1.c9058p-5f, 0x1.cdb4fcp-1f, -0x1.79f4ap-3f));
  EXPECT_EQ(on, Vec3(0x1.a24f3cp-1f, -0x1.057b04p-4f, -0x1.256a72p-1f));
}

TEST(RandomTest, RangesCoverTheirEndsAndNothingElse) {
  Random random(7);
  std::vector<int> seen(5, 0);
  for (int i = 0; i < 5000; ++i) {
    int v = random.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    ++seen[size_t(v + 2)];
  }
  for (int count : seen) EXPECT_NEAR(count, 1000, 150) << "each value about as often";
  EXPECT_EQ(random.Range(4, 4), 4);
  EXPECT_EQ(random.Range(4, 2), 4);
  // The widest span does not overflow.
  int wide = random.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
  bool low = false, high = false;
  for (int i = 0; i < 200000 && !(low && high); ++i) {
    float f = random.Range(0.0f, 1.0f);
    ASSERT_TRUE(f >= 0.0f && f <= 1.0f);
    low = low || f < 1e-4f;
    high = high || f > 1.0f - 1e-4f;
  }
  EXPECT_TRUE(low && high) << "both ends of a float range can be drawn";
  for (int i = 0; i < 1000; ++i) {
    EXPECT_LE(glm::length(random.InsideUnitSphere()), 1.0f + 1e-6f);
    EXPECT_NEAR(glm::length(random.OnUnitSphere()), 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace crumble::host
