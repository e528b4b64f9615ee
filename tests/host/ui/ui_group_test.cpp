/*
 * Checks alpha fades on one group by stepping a headless engine frame by frame, about a sixtieth
 * of a second each. Frame counts are chosen on either side of each delay and duration.
 */
#include "host/ui/ui_group.h"

#include <gtest/gtest.h>

#include "host/engine.h"

namespace crumble::host::ui {
namespace {

TEST(UiGroup, AFadeWaitsForItsDelayThenTweensAlphaAndCompletesOnce) {
  Engine engine;
  auto* group = engine.CreateObject("Panel")->AddComponent<UiGroup>();
  group->Alpha = 0.0f;
  int completions = 0;
  group->FadeAlpha(
      1.0f, 0.25f, [&] { ++completions; }, 0.5f);
  engine.RunFrame();  // the first frame has no duration
  // 29 frames make 0.483 s, just short of the 0.5 s delay; 8 more land at 0.617 s, inside the 0.25
  // s tween, and 10 more at 0.783 s, past its end at 0.75 s.
  for (int i = 0; i < 29; ++i) engine.RunFrame();
  EXPECT_EQ(group->Alpha, 0.0f) << "still in its delay after 29 frames";
  for (int i = 0; i < 8; ++i) engine.RunFrame();
  EXPECT_GT(group->Alpha, 0.0f);
  EXPECT_LT(group->Alpha, 1.0f);
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  EXPECT_EQ(group->Alpha, 1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(group->IsFading());
}

TEST(UiGroup, ANewFadeReplacesARunningOneWhichNeverCompletes) {
  Engine engine;
  auto* group = engine.CreateObject("Panel")->AddComponent<UiGroup>();
  int first = 0, second = 0;
  group->FadeAlpha(0.0f, 0.5f, [&] { ++first; });
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  float midway = group->Alpha;
  EXPECT_LT(midway, 1.0f);
  group->FadeAlpha(1.0f, 0.1f, [&] { ++second; });
  // 40 frames outlast both fades, so a first fade still running would have completed and been
  // counted.
  for (int i = 0; i < 40; ++i) engine.RunFrame();
  EXPECT_EQ(group->Alpha, 1.0f);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace crumble::host::ui
