#include <gtest/gtest.h>

#include "game_run.h"
#include "flow/menu_play.h"
#include "host/engine.h"
#include "host/input.h"
#include "host/scene.h"
#include "host/scene_manager.h"

namespace crumble {
namespace {

/// The scene on show: loads are single mode, so only one of the build list is loaded at a time.
std::string ShownScene(host::Engine& engine) {
  for (const std::string& name : engine.Scenes().BuildList())
    if (name != "start" && engine.Scenes().GetSceneByName(name)) return name;
  return "";
}

// The menu waits for the player; a tap (press and release) or Enter starts the next level, and
// only while the menu is shown.
TEST(MenuPlayScenario, TheMenuWaitsUntilThePlayerTapsOrPressesEnter) {
  for (bool tap : {true, false}) {
    SCOPED_TRACE(tap ? "tap" : "enter");
    testing::GameRun game;
    host::Engine& engine = game.engine;
    MenuPlay::Attach(engine, false);
    game.RunFrames(60);
    EXPECT_EQ(ShownScene(engine), "menu");
    host::Input& input = engine.GetInput();
    if (tap) {
      input.PressPointer({100.0f, 100.0f});
      engine.RunFrame();
      EXPECT_EQ(ShownScene(engine), "menu") << "a finger going down is not yet a tap";
      input.ReleasePointer({100.0f, 100.0f});
    } else {
      input.PressKey("return");
    }
    game.RunFrames(30);
    EXPECT_EQ(ShownScene(engine), "level1");
    EXPECT_EQ(game.Controller().CurrentLevelIndex(), 1);
  }
}

TEST(MenuPlayScenario, AutoplayLeavesTheMenuAtOnceAndTheLevelIgnoresTaps) {
  testing::GameRun game;
  MenuPlay::Attach(game.engine, true);
  game.RunFrames(30);
  ASSERT_EQ(ShownScene(game.engine), "level1");
  game.engine.GetInput().PressKey("space");
  game.RunFrames(30);
  EXPECT_EQ(ShownScene(game.engine), "level1") << "play is pressed in the menu only";
}

}  // namespace
}  // namespace crumble
