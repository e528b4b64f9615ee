/*
 * Drives a tween frame by frame through a headless engine and records the values and completions
 * its callbacks report. The fixture shares one engine, one tween and the two records, so a test
 * starts the tween, runs frames and then reads what was gathered. The cases cover running to the
 * end, cancelling, replacing, restarting from a completion and destruction; the easing curves are
 * checked apart, without an engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/engine.h"
#include "host/tween.h"

namespace crumble::host {
namespace {

// Headless frames are 1/60 s long.
class TweenTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  Engine engine;
  // Declared after the engine, so it is destroyed first, while the engine still exists.
  Tween tween;
  std::vector<float> values;
  int completions = 0;
};

TEST_F(TweenTest, RunsEasedValuesToOneAndCompletesOnce) {
  tween.Start(
      0.1f, Ease::QuadIn, [&](float u) { values.push_back(u); }, [&] { ++completions; });
  EXPECT_TRUE(tween.IsRunning());
  Frames(12);
  ASSERT_GE(values.size(), 5u);
  EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](float u) { return u > 0.0f && u < 0.5f; }))
      << "quadratic in spends its first half below one half";
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);
  EXPECT_FLOAT_EQ(values.back(), 1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween.IsRunning());
}

TEST_F(TweenTest, CancelStopsWhereItStandsWithoutCompleting) {
  tween.Start(
      1.0f, Ease::Linear, [&](float u) { values.push_back(u); }, [&] { ++completions; });
  Frames(3);
  tween.Cancel();
  size_t seen = values.size();
  // Two seconds, well past the tween's one second, so a tween that was still running would show
  // up.
  Frames(120);
  EXPECT_EQ(values.size(), seen);
  EXPECT_LT(values.back(), 0.1f);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(tween.IsRunning());
}

TEST_F(TweenTest, StartingAgainReplacesTheRunningOneAndCompletionMayRestart) {
  tween.Start(
      1.0f, Ease::Linear, [&](float) { values.push_back(-1.0f); }, [&] { ++completions; });
  Frames(2);
  // Drops the -1 marks the first tween has left so far; one found at the end would mean it ran on
  // after being replaced.
  values.clear();
  int restarts = 0;
  // A named std::function lets the callback pass itself to Start. The first completion makes
  // restarts 1 and starts again, the second makes it 2 and stops, which gives two completions.
  std::function<void()> again = [&] {
    ++completions;
    if (++restarts < 2)
      tween.Start(
          0.05f, Ease::Linear, [&](float u) { values.push_back(u); }, again);
  };
  tween.Start(
      0.05f, Ease::Linear, [&](float u) { values.push_back(u); }, again);
  Frames(30);
  EXPECT_EQ(completions, 2) << "the replaced tween never completes; the restarted one does";
  for (float v : values) EXPECT_GE(v, 0.0f);
  EXPECT_FALSE(tween.IsRunning());
}

TEST_F(TweenTest, ACallbackMayCancelItsOwnTweenAndDestroyingCancels) {
  tween.Start(
      1.0f, Ease::Linear,
      [&](float u) {
        values.push_back(u);
        tween.Cancel();
      },
      [&] { ++completions; });
  Frames(10);
  EXPECT_EQ(values.size(), 1u);
  {
    // Goes out of scope before a frame runs, so neither of its callbacks may fire in the frames
    // below.
    Tween local;
    local.Start(
        0.05f, Ease::Linear, [&](float u) { values.push_back(u); }, [&] { ++completions; });
  }
  Frames(10);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(completions, 0);
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Relies on Linear being the first enumerator, BackInOut the last and no gaps between; a curve
  // added after BackInOut would go untested.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::BackInOut); ++e) {
    EXPECT_NEAR(ApplyEase(static_cast<Ease>(e), 0.0f), 0.0f, 1e-4f) << e;
    EXPECT_NEAR(ApplyEase(static_cast<Ease>(e), 1.0f), 1.0f, 1e-4f) << e;
  }
  EXPECT_FLOAT_EQ(ApplyEase(Ease::Linear, 2.0f), 1.0f) << "progress is clamped";
}

}  // namespace
}  // namespace crumble::host
