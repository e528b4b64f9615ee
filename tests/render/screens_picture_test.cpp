// The game's screens in pictures, as a player sees them: the menu's title and PLAY button, the
// leaderboard over a level, and the results after a finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "control/character_controller_ai.h"
#include "flow/game_level.h"
#include "flow/game_level_data.h"
#include "host/clock.h"
#include "host/input.h"
#include "host/render/render_host.h"
#include "host/scene_manager.h"
#include "host/ui/button.h"
#include "host/ui/rect_transform.h"
#include "hud/credits_screen.h"
#include "hud/game_level_results_screen.h"
#include "hud/leaderboard.h"
#include "hud/leaderboard_label.h"
#include "hud/ui_pilot.h"
#include "render_test_support.h"
#include "scenario/game_run.h"

namespace crumble {
namespace {

using host::render_test::Share;

// 270 x 480 pixels: a quarter pixel per canvas unit.
class ScreensPicture : public ::testing::Test {
 protected:
  ScreensPicture() {
    host::RenderOptions options;
    options.offscreen = true;
    options.width = 270;
    options.height = 480;
    host::AttachRenderer(game.engine, options);
  }
  host::Image Picture(const std::string& name) {
    host::Image picture = host::RenderHostOf(game.engine).GetRenderer()->ReadPixels();
    host::render_test::KeepPicture(picture, name);
    return picture;
  }
  template <class F>
  bool RunUntil(F done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) game.RunFrames(1);
    return done();
  }

  testing::GameRun game;
};

bool White(host::Rgba8 p) { return host::render_test::Brightness(p) > 0.9f; }

TEST_F(ScreensPicture, TheMenuShowsItsTitleAndThePlayButtonsWord) {
  game.RunFrames(100);  // covered, menu loaded, uncovered, faded in
  host::Image menu = Picture("screens_menu");
  // "CRUMBLE" in white strokes across the title band, at 72 % of the height.
  double title = Share(menu, 25, 115, 245, 155, White);
  EXPECT_GT(title, 0.12);
  EXPECT_LT(title, 0.7);
  // The orange button, and the white word on it.
  auto orange = [](host::Rgba8 p) { return host::render_test::Near(p, Rgba(1.0f, 0.54f, 0.12f, 1.0f), 30); };
  EXPECT_GT(Share(menu, 75, 322, 195, 327, orange), 0.9);
  double word = Share(menu, 100, 335, 170, 358, White);
  EXPECT_GT(word, 0.1);
  EXPECT_LT(word, 0.8);
}

TEST_F(ScreensPicture, TheCreditsOpenFromTheMenuWithTheirHeadingAndBack) {
  game.RunFrames(100);
  auto* credits = game.engine.FindObjectOfType<CreditsScreen>();
  ASSERT_NE(credits, nullptr);
  // A tap on the menu's CREDITS button, through the pointer.
  Vec2 corners[4];
  credits->OpenButton->GetComponent<host::ui::RectTransform>()->GetScreenCorners(corners);
  Vec2 at = (corners[0] + corners[2]) * 0.5f;
  host::Input& input = game.engine.GetInput();
  input.PressPointer(at);
  game.RunFrames(1);
  input.ReleasePointer(at);
  game.RunFrames(2);
  ASSERT_TRUE(credits->IsOpen());
  host::Image picture = Picture("screens_credits");
  // "CREDITS" in white at the top (110 units below the top: 27 pixels, 35 high).
  double heading = Share(picture, 60, 14, 210, 42, White);
  EXPECT_GT(heading, 0.12);
  EXPECT_LT(heading, 0.7);
  // Lines of text below it, where the menu's title was.
  EXPECT_GT(Share(picture, 10, 60, 260, 200, [](host::Rgba8 p) { return host::render_test::Brightness(p) > 0.6f; }),
            0.02);
  // The orange BACK button at the bottom; the PLAY button is covered.
  auto orange = [](host::Rgba8 p) { return host::render_test::Near(p, Rgba(1.0f, 0.54f, 0.12f, 1.0f), 30); };
  EXPECT_GT(Share(picture, 110, 462, 160, 464, orange), 0.9);
  EXPECT_LT(Share(picture, 75, 322, 195, 327, orange), 0.05);
}

TEST_F(ScreensPicture, ALevelShowsTheLeaderboardOverTheWorld) {
  game.PlayLevel("level1");
  ASSERT_TRUE(RunUntil([&] { return game.engine.Scenes().GetSceneByName("level1") != nullptr; }, 120));
  game.RunFrames(100);  // uncovered, and the leaderboard's first update after a second
  auto* board = game.engine.FindObjectOfType<Leaderboard>();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->Labels()[0]->GameObject().ActiveSelf());
  host::Image level = Picture("screens_level");
  // Three rows in the top-left corner, each with its text: "1 - 0pts YOU" in white first.
  EXPECT_GT(Share(level, 10, 8, 150, 24, White), 0.04) << "the first row's text";
  // Opponents' rows are written in their bodies' colours: strongly coloured strokes, not grey.
  auto coloured = [](host::Rgba8 p) {
    int hi = std::max({int(p.r), int(p.g), int(p.b)}), lo = std::min({int(p.r), int(p.g), int(p.b)});
    return hi > 150 && hi - lo > 100;
  };
  EXPECT_GT(Share(level, 10, 27, 150, 62, coloured), 0.02) << "opponents' rows in their colour";
  EXPECT_GT(Share(level, 200, 8, 262, 24, White), 0.04) << "the kills label at the top right";
}

TEST_F(ScreensPicture, AfterTheFinishTheResultsAreShown) {
  auto duel = std::make_shared<GameLevelData>();
  duel->SceneName = "test_duel";
  game.Controller().Levels = {duel};
  UiPilot::Attach(game.engine);
  ASSERT_TRUE(RunUntil([&] { return game.engine.FindObjectOfType<GameLevelResultsScreen>() != nullptr; }, 400));
  auto* results = game.engine.FindObjectOfType<GameLevelResultsScreen>();
  auto* level = game.engine.FindObjectOfType<GameLevel>();
  // The level's components start in the frame after its build: its start time and participants
  // are known from then on.
  ASSERT_TRUE(
      RunUntil([&] { return !level->Characters().empty() && host::GameTime() > level->StartTime() + 1.0f; }, 400));
  for (const auto& c : level->Characters())
    if (dynamic_cast<CharacterControllerAi*>(c.Get())) c->Kill(0.125f);
  ASSERT_TRUE(RunUntil([&] { return results->IsFinished(); }, 60 * 60));
  game.RunFrames(75);  // the panels' reveal
  host::Image finish = Picture("screens_results");
  auto dark = [](host::Rgba8 p) { return host::render_test::Brightness(p) < 0.25f; };
  EXPECT_GT(Share(finish, 30, 240, 240, 300, dark), 0.3) << "the panel";
  auto bright = [](host::Rgba8 p) { return host::render_test::Brightness(p) > 0.75f; };
  EXPECT_GT(Share(finish, 30, 125, 240, 160, bright), 0.08) << "the headline";
  EXPECT_GT(Share(finish, 40, 195, 230, 250, White), 0.03) << "the places still to be decided";
  auto green = [](host::Rgba8 p) { return p.g > 150 && p.r < 100 && p.b < 140; };
  EXPECT_GT(Share(finish, 70, 372, 200, 376, green), 0.8) << "the continue button";
}

}  // namespace
}  // namespace crumble
