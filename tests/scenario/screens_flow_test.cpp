// The screens in the game's own content: the cover fade of every scene swap, the menu's PLAY
// button, and the whole loop menu → level → results → menu → next level, pressed through the UI.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "control/character_controller_ai.h"
#include "flow/game_level.h"
#include "flow/game_level_data.h"
#include "game_run.h"
#include "host/analytics.h"
#include "host/audio/audio.h"
#include "host/input.h"
#include "host/render/render_host.h"
#include "host/scene_manager.h"
#include "host/ui/button.h"
#include "host/ui/rect_transform.h"
#include "host/ui/text_label.h"
#include "host/ui/ui_group.h"
#include "hud/credits_screen.h"
#include "hud/game_level_results_screen.h"
#include "hud/screen.h"
#include "hud/ui_controller.h"
#include "hud/ui_pilot.h"

namespace crumble {
namespace {

// Each test gets its own GameRun, so scenes, sounds and reported events start afresh. The helpers
// look objects up through the engine at every call instead of keeping pointers across scene swaps.
class ScreensFlow : public ::testing::Test {
 protected:
  // The result is dereferenced unchecked, so a UiController must already exist when this or a
  // helper built on it is called.
  UiController& Ui() { return *game.engine.FindObjectOfType<UiController>(true); }
  float FaderAlpha() { return Ui().fader->Group()->Alpha; }
  bool Loaded(const std::string& scene) { return game.engine.Scenes().GetSceneByName(scene) != nullptr; }
  // Averages two opposite screen corners: (100, 40) and (300, 100) give (200, 70). The component's
  // object must have a RectTransform.
  static Vec2 CentreOf(const host::Component& c) {
    Vec2 corners[4];
    c.GameObject().GetComponent<host::ui::RectTransform>()->GetScreenCorners(corners);
    return (corners[0] + corners[2]) * 0.5f;
  }
  Vec2 PlayCentre() { return CentreOf(*Ui().playButton); }
  int ClickSounds() { return host::AudioOf(game.engine).SoundsRequested(); }
  // The press and the release each get a frame, so the key is up again before the next press.
  void PressEscape() {
    game.engine.GetInput().PressKey("escape");
    game.RunFrames(1);
    game.engine.GetInput().ReleaseKey("escape");
    game.RunFrames(1);
  }
  // The button goes down in one frame and up in the next, so a tap always costs two frames of game
  // time.
  void Tap(Vec2 at) {
    game.engine.GetInput().PressPointer(at);
    game.RunFrames(1);
    game.engine.GetInput().ReleasePointer(at);
    game.RunFrames(1);
  }
  /// Runs until `done` holds, at most `frames` frames; false when it never did.
  template <class F>
  bool RunUntil(F done, int frames) {
    // The condition is tested before each frame, so one that already holds runs none. It is asked
    // again after the loop, which lets the last permitted frame count, so `done` must be free of
    // side effects.
    for (int i = 0; i < frames && !done(); ++i) game.RunFrames(1);
    return done();
  }
  // Flattens each reported event to one string: "level started" with level "1" becomes "level
  // started 1", and an event without a level keeps its bare name.
  std::vector<std::string> Events() {
    std::vector<std::string> names;
    for (const auto& e : game.engine.GetAnalytics().Reported())
      names.push_back(e.event + (e.level.empty() ? "" : " " + e.level));
    return names;
  }

  testing::GameRun game;
};

TEST_F(ScreensFlow, StartUpIsCoveredThenTheMenuIsRevealed) {
  EXPECT_EQ(FaderAlpha(), 1.0f) << "the app starts fully covered";
  EXPECT_TRUE(Ui().fader->GameObject().ActiveSelf());
  EXPECT_FALSE(Ui().mainMenu->GameObject().ActiveSelf());

  // The cover timeline replays before the menu loads: transparent at 0, opaque again by 0.55 s.
  host::Timeline& cover = *game.Controller().BeforeLevelLoadingActions;
  // The first frame starts the replay, which drops the fader from 1 to 0 while its object stays
  // active.
  game.RunFrames(1);
  EXPECT_EQ(FaderAlpha(), 0.0f);
  EXPECT_TRUE(Ui().fader->GameObject().ActiveSelf());
  float previous = 0.0f;
  while (!cover.IsComplete()) {
    game.RunFrames(1);
    float alpha = FaderAlpha();
    // The timeline holds at transparent for its first 0.05 s; after that alpha may only stay level
    // or rise.
    if (cover.Elapsed() < 0.05f) {
      EXPECT_EQ(alpha, 0.0f) << cover.Elapsed();
    }
    EXPECT_GE(alpha, previous);
    previous = alpha;
  }
  EXPECT_EQ(FaderAlpha(), 1.0f);
  // Time advances in whole frames, so the end can miss 0.55 s by up to one frame of 1/60 s.
  EXPECT_NEAR(cover.Elapsed(), 0.55f, 1.0f / 60.0f);
  EXPECT_FALSE(Ui().mainMenu->GameObject().ActiveSelf());

  // The menu loads under the cover, the cover fades out over 0.5 s, then the menu fades in.
  ASSERT_TRUE(RunUntil([&] { return Loaded("menu"); }, 10));
  // Only the two together would make PLAY usable under the cover; either one alone is allowed.
  EXPECT_FALSE(Ui().playButton->Interactable() && Ui().mainMenu->GameObject().ActiveSelf());
  // Fifteen frames are 0.25 s, half of the 0.5 s fade, so alpha should be near the middle; the
  // wide bounds absorb a few frames of offset.
  game.RunFrames(15);
  EXPECT_GT(FaderAlpha(), 0.2f);
  EXPECT_LT(FaderAlpha(), 0.8f);
  ASSERT_TRUE(RunUntil([&] { return !Ui().fader->GameObject().ActiveSelf(); }, 20));
  EXPECT_TRUE(Ui().mainMenu->GameObject().ActiveSelf());
  EXPECT_TRUE(Ui().playButton->Interactable());
  // The menu becomes active and clickable as its own fade begins, so its alpha is still close to 0
  // here.
  EXPECT_LT(Ui().mainMenu->Group()->Alpha, 0.1f);
  // 32 frames are about 0.53 s, enough for the menu to reach full alpha.
  game.RunFrames(32);
  EXPECT_EQ(Ui().mainMenu->Group()->Alpha, 1.0f);
}

TEST_F(ScreensFlow, PlayStartsOneLevelAndItsPressNeverReachesTheGame) {
  ASSERT_TRUE(RunUntil([&] { return Ui().mainMenu->Group()->Alpha == 1.0f; }, 200));
  host::Input& input = game.engine.GetInput();
  input.PressPointer({5.0f, 5.0f});  // beside the button
  game.RunFrames(1);
  EXPECT_TRUE(input.PointerCapturedByUi()) << "the menu screen takes the whole screen";
  input.ReleasePointer({5.0f, 5.0f});
  // The extra frames give a wrongly accepted tap time to take effect before the index is checked.
  game.RunFrames(5);
  EXPECT_EQ(game.Controller().CurrentLevelIndex(), 0) << "a tap beside the button does nothing";

  input.PressPointer(PlayCentre());
  game.RunFrames(1);
  EXPECT_TRUE(input.PointerCapturedByUi()) << "the press belongs to the button";
  input.ReleasePointer(PlayCentre());
  game.RunFrames(1);
  // A count of exactly 1 also shows that the earlier tap beside the button made no sound.
  EXPECT_EQ(ClickSounds(), 1) << "the click is heard (and silent in a run without audio)";
  EXPECT_FALSE(Ui().playButton->Interactable());
  EXPECT_EQ(game.Controller().CurrentLevelIndex(), 1);
  Tap(PlayCentre());  // during the load
  Tap(PlayCentre());
  EXPECT_EQ(game.Controller().CurrentLevelIndex(), 1) << "a second click during the load does nothing";
  ASSERT_TRUE(RunUntil([&] { return Loaded("level1"); }, 120));
  // 40 frames are about 0.67 s, longer than the 0.5 s the cover needs to fade out.
  game.RunFrames(40);
  EXPECT_FALSE(Ui().fader->GameObject().ActiveSelf()) << "uncovered";
  EXPECT_FALSE(Ui().mainMenu->GameObject().ActiveSelf()) << "the menu stays hidden in a level";
  std::vector<std::string> events = Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "level started 1"), 1);
}

TEST_F(ScreensFlow, EscapeLeavesALevelForTheMenuAndQuitsFromTheMenu) {
  game.PlayLevel("level1");
  // Waiting for the cover to be gone matters: otherwise the check after the key press would see
  // the start-up cover, not a new one.
  ASSERT_TRUE(RunUntil([&] { return Loaded("level1") && !Ui().fader->GameObject().ActiveSelf(); }, 200));
  game.engine.GetInput().PressKey("escape");
  game.RunFrames(1);
  // Without the release, the second press below would not be a fresh one.
  game.engine.GetInput().ReleaseKey("escape");
  EXPECT_TRUE(Ui().fader->GameObject().ActiveSelf()) << "the cover fade begins";
  ASSERT_TRUE(RunUntil([&] { return Loaded("menu") && Ui().mainMenu->Group()->Alpha == 1.0f; }, 200));
  // Checked before the second press, so the quit request can be put down to that press alone.
  EXPECT_FALSE(host::RenderHostOf(game.engine).QuitRequested());
  game.engine.GetInput().PressKey("escape");
  game.RunFrames(1);
  EXPECT_TRUE(host::RenderHostOf(game.engine).QuitRequested());
}

TEST_F(ScreensFlow, TheMenusCreditsOpenAndTheBackKeyClosesThemBeforeItQuits) {
  ASSERT_TRUE(RunUntil([&] { return Ui().mainMenu->Group()->Alpha == 1.0f; }, 200));
  CreditsScreen& credits = *Ui().credits;
  host::RenderHost& window = host::RenderHostOf(game.engine);
  Tap(CentreOf(*credits.OpenButton));
  ASSERT_TRUE(credits.IsOpen());
  EXPECT_EQ(ClickSounds(), 1);
  EXPECT_NE(credits.Body->Text().find("Mike Judge"), std::string::npos) << credits.Body->Text();
  // The tap lands where PLAY sits while the credits are open, and the level index must stay at 0.
  Tap(PlayCentre());
  EXPECT_EQ(game.Controller().CurrentLevelIndex(), 0) << "PLAY is under the credits";

  PressEscape();
  EXPECT_FALSE(credits.IsOpen());
  EXPECT_FALSE(window.QuitRequested()) << "the back key closes the credits first";
  Tap(CentreOf(*credits.OpenButton));
  ASSERT_TRUE(credits.IsOpen());
  Tap(CentreOf(*credits.BackButton));
  EXPECT_FALSE(credits.IsOpen());
  // Three clicks are the two openings and the one BACK press. The tap on the covered PLAY button
  // and the escape key add none.
  EXPECT_EQ(ClickSounds(), 3);
  EXPECT_FALSE(window.QuitRequested());
  PressEscape();
  EXPECT_TRUE(window.QuitRequested()) << "in the menu itself it quits";
}

// A small level where the two bodies meet at once: the match ends within seconds.
TEST_F(ScreensFlow, ThePilotWalksMenuLevelResultsMenuAndTheNextLevel) {
  auto duel = std::make_shared<GameLevelData>();
  duel->SceneName = "test_duel";
  // Both entries share one level, so the second PLAY loads the same scene name but is reported as
  // level 2.
  game.Controller().Levels = {duel, duel};
  UiPilot& pilot = UiPilot::Attach(game.engine);
  std::vector<std::string> pressed;
  std::vector<bool> takenByUi;
  // The capture state is read inside the callback, at the moment of each press, because it may
  // have changed by the time the test looks.
  pilot.OnPressed.Subscribe([&](const std::string& name) {
    pressed.push_back(name);
    takenByUi.push_back(game.engine.GetInput().PointerCapturedByUi());
  });

  ASSERT_TRUE(RunUntil([&] { return Loaded("test_duel"); }, 400));
  auto* results = game.engine.FindObjectOfType<GameLevelResultsScreen>();
  ASSERT_NE(results, nullptr);
  // The match ends when the opponent is destroyed, a second into play.
  auto* level = game.engine.FindObjectOfType<GameLevel>();
  // The level's components start in the frame after its build: its start time and participants
  // are known from then on.
  ASSERT_TRUE(
      RunUntil([&] { return !level->Characters().empty() && host::GameTime() > level->StartTime() + 1.0f; }, 400));
  // The cast gives null for the player's body, so only the AI opponent is killed.
  for (const auto& c : level->Characters())
    if (dynamic_cast<CharacterControllerAi*>(c.Get())) c->Kill(0.125f);
  // 60 * 60 frames are 3600, one minute of game time at 60 frames per second.
  ASSERT_TRUE(RunUntil([&] { return results->IsFinished(); }, 60 * 60)) << "the duel did not end within a minute";
  // Copied now because the level gives way to the menu below, and the text still decides which
  // event is expected. Either outcome is accepted.
  std::string headline = results->ResultLabel->Text();
  EXPECT_TRUE(headline == "YOU WON!" || headline == "TRY AGAIN...") << headline;
  ASSERT_TRUE(RunUntil([&] { return Loaded("menu"); }, 400)) << "continue was not pressed";
  ASSERT_TRUE(RunUntil([&] { return Loaded("test_duel"); }, 400)) << "play was not pressed again";
  game.RunFrames(5);

  EXPECT_EQ(pressed, (std::vector<std::string>{"Play Button", "Continue Button", "Play Button"}));
  EXPECT_EQ(takenByUi, (std::vector<bool>{true, true, true}));
  std::vector<std::string> events = Events();
  std::vector<std::string> expected = {"main menu loaded", "gameplay started", "level started 1",
                                       headline == "YOU WON!" ? "level completed" : "level failed"};
  // The four expected events plus two more make six, which keeps events[4] and events[5] in range.
  ASSERT_GE(events.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4), expected);
  EXPECT_EQ(events[4], "gameplay started") << "no second main-menu event";
  EXPECT_EQ(events[5], "level started 2");
}

}  // namespace
}  // namespace crumble
