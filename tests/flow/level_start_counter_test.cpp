/*
 * Runs a level's countdown frame by frame and checks the digits shown, when the counter hides and
 * how many frames that takes.
 */
#include "flow/level_start_counter.h"

#include <gtest/gtest.h>

#include <string>

#include "flow/game_level.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/ui/text_label.h"

namespace crumble {
namespace {

TEST(LevelStartCounter, CountsThreeTwoOneAndHidesAtTheStart) {
  host::Engine engine;
  auto* level = engine.CreateObject("Level")->AddComponent<GameLevel>();
  host::SceneObject* object = engine.CreateObject("Countdown");
  auto* counter = object->AddComponent<LevelStartCounter>();
  counter->Label = object->AddComponent<host::ui::TextLabel>();
  engine.RunFrame();
  ASSERT_FLOAT_EQ(level->StartTime(), host::GameTime() + 3.5f);

  // The shown number for each frame until the counter hides: remaining time rounded half to even,
  // then kept within 1..3.
  std::string shown;
  int frames = 0;
  // The limit ends the loop if the counter never hides.
  while (object->ActiveSelf() && frames < 400) {
    // Taken before the frame, so the counter may see a slightly smaller value; the checks below
    // therefore skip the ranges around 2.5 and 1.5.
    float remaining = level->StartTime() - host::GameTime();
    engine.RunFrame();
    ++frames;
    std::string text = counter->Label->Text();
    // A digit is added only when it changes, which shortens some 210 frames to "321".
    if (shown.empty() || shown.back() != text.back()) shown += text;
    if (remaining > 2.6f) {
      EXPECT_EQ(text, "3") << remaining;
    } else if (remaining < 2.4f && remaining > 1.6f) {
      EXPECT_EQ(text, "2") << remaining;
    } else if (remaining < 1.4f) {
      EXPECT_EQ(text, "1") << remaining;
    }
  }
  EXPECT_EQ(shown, "321");
  EXPECT_GE(host::GameTime(), level->StartTime());
  EXPECT_EQ(counter->Label->Text(), "1") << "the last frame's text stays";
  EXPECT_NEAR(float(frames), 3.5f * 60.0f, 2.0f);
}

}  // namespace
}  // namespace crumble
