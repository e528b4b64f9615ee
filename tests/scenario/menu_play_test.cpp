#include <gtest/gtest.h>

#include "flow/gameplay_controller.h"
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

void RunFrames(host::Engine& engine, int frames) {
  for (int i = 0; i < frames; ++i) engine.RunFrame();
}

// The menu waits for the player; a tap (press and release) or Enter starts the next level, and
// only while the menu is shown.
TEST(MenuPlayScenario, TheMenuWaitsUntilThePlayerTapsOrPressesEnter) {
  for (bool tap : {true, false}) {
    SCOPED_TRACE(tap ? "tap" : "enter");
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    host::Engine engine(options);
    engine.Startup();
    MenuPlay::Attach(engine, false);
    RunFrames(engine, 60);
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
    RunFrames(engine, 30);
    EXPECT_EQ(ShownScene(engine), "level1");
    EXPECT_EQ(engine.FindObjectOfType<GameplayController>()->CurrentLevelIndex(), 1);
  }
}

TEST(MenuPlayScenario, AutoplayLeavesTheMenuAtOnceAndTheLevelIgnoresTaps) {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  engine.Startup();
  MenuPlay::Attach(engine, true);
  RunFrames(engine, 30);
  ASSERT_EQ(ShownScene(engine), "level1");
  engine.GetInput().PressKey("space");
  RunFrames(engine, 30);
  EXPECT_EQ(ShownScene(engine), "level1") << "play is pressed in the menu only";
}

}  // namespace
}  // namespace crumble
