// The segment-box slab test that the capsule sweeps and the pointer's ray share.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "host/math.h"

namespace crumble {
namespace {

// A span is given as fractions of delta. Through the middle, x starts at -3 and moves 6, so it
// meets -1 at 2/6 and 1 at 4/6.
TEST(SegmentInBox, FindsThePartOfTheSegmentInsideTheBox) {
  const Vec3 lo(-1.0f), hi(1.0f);
  struct Case {
    std::string what;
    Vec3 from, delta;
    // With 1e-9 here, a move of 1e-10 along an axis counts as none, and the start alone decides
    // whether that axis is inside.
    float still;
    std::optional<SegmentSpan> span;
  };
  // Faces and corners belong to the box: the diagonal through a corner touches it only at (-1, 1),
  // halfway along, so enter and leave are both 0.5.
  const Case cases[] = {
      {"through the middle", {-3, 0, 0}, {6, 0, 0}, 0.0f, SegmentSpan{1.0f / 3.0f, 2.0f / 3.0f}},
      {"backwards", {3, 0.5f, 0}, {-6, 0, 0}, 0.0f, SegmentSpan{1.0f / 3.0f, 2.0f / 3.0f}},
      {"starting inside", {0, 0, 0}, {4, 0, 0}, 0.0f, SegmentSpan{0.0f, 0.25f}},
      {"ending before the box", {-5, 0, 0}, {3, 0, 0}, 0.0f, std::nullopt},
      {"diagonal past a corner", {-3, 0, 0}, {3, 3, 0}, 0.0f, std::nullopt},
      {"diagonal through a corner", {-2, 0, 0}, {2, 2, 0}, 0.0f, SegmentSpan{0.5f, 0.5f}},
      {"along a face", {-3, 1, 0}, {6, 0, 0}, 0.0f, SegmentSpan{1.0f / 3.0f, 2.0f / 3.0f}},
      {"parallel outside", {-3, 1.5f, 0}, {6, 0, 0}, 0.0f, std::nullopt},
      {"standing inside", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0.0f, SegmentSpan{0.0f, 1.0f}},
      {"a move too small to count, outside", {-3, 1.0f + 1e-3f, 0}, {6, -1e-10f, 0}, 1e-9f, std::nullopt},
      {"a move too small to count, inside",
       {-3, 0.5f, 0},
       {6, 1e-10f, 0},
       1e-9f,
       SegmentSpan{1.0f / 3.0f, 2.0f / 3.0f}},
      {"not a number", {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {1, 0, 0}, 0.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<SegmentSpan> span = SegmentInBox(c.from, c.delta, lo, hi, c.still);
    // Stops at a mismatch, so c.span is never read while empty.
    ASSERT_EQ(span.has_value(), c.span.has_value()) << c.what;
    if (!span) continue;
    EXPECT_NEAR(span->enter, c.span->enter, 1e-6f) << c.what;
    EXPECT_NEAR(span->leave, c.span->leave, 1e-6f) << c.what;
  }
}

}  // namespace
}  // namespace crumble
