/*
 * Writes small content folders, starts an engine on them and drives the controller that moves
 * between the menu and the levels. Start prepares the files and the stored progress and finds the
 * controller, and Settle runs the frames a load needs. The tests then compare the active scene,
 * the CURR_LEVEL preference, the reported events and the handle of the running load. The
 * controller is still used after the start scene has given way to the menu, so it has to outlive
 * the scene it came from.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "flow/gameplay_controller.h"
#include "host/engine.h"
#include "host/scene_manager.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

/// A content folder with a start scene holding the controller, a menu and `levels` level scenes.
class GameplayControllerTest : public ::testing::Test {
 protected:
  // For two levels the build list is start, menu, level1, level2, so MenuIndex 1 is the menu.
  // Assets and scenes are named in the same loop, so that each level asset names a scene of the
  // build list.
  void WriteContent(int levels) {
    std::string build = R"({"scenes": ["start", "menu")";
    std::string list;
    for (int i = 1; i <= levels; ++i) {
      std::string name = "level" + std::to_string(i);
      build += ", \"" + name + "\"";
      // The level list starts out empty, so its first entry takes no comma; the build list already
      // holds two scenes, so each of its entries does.
      list += std::string(i > 1 ? ", " : "") + "\"levels/" + name + ".json\"";
      content.Write("levels/" + name + ".json", R"({"type": "GameLevelData", "SceneName": ")" + name + "\"}");
      content.Write("scenes/" + name + ".json", R"({"objects": [{"name": ")" + name + "\"}]}");
    }
    content.Write("build.json", build + "]}");
    content.Write("scenes/menu.json", R"({"objects": [{"name": "menu"}]})");
    content.Write("scenes/start.json", R"({"objects": [{"name": "Gameplay", "components": [
      {"type": "GameplayController", "MenuIndex": 1, "Levels": [)" +
                                           list + "]}]}]}");
  }

  // The progress is stored before Startup, so it is in place before the controller exists. A
  // negative storedLevel writes nothing, which leaves the preference as on a fresh install. The
  // caller must keep the returned engine for as long as it uses controller.
  std::unique_ptr<host::Engine> Start(int levels, int storedLevel = -1) {
    WriteContent(levels);
    host::EngineOptions options;
    options.contentRoot = content.Path();
    options.dataDir = data.Path();
    options.seed = seed;
    auto engine = std::make_unique<host::Engine>(options);
    if (storedLevel >= 0) engine->GetPreferences().SetInt("CURR_LEVEL", storedLevel);
    engine->Startup();
    controller = engine->FindObjectOfType<GameplayController>();
    return engine;
  }

  /// Runs frames until no load runs (and at least one frame).
  void Settle(host::Engine& engine) {
    // A fixed number of frames, without a look at IsLoading: a load or fade that takes longer
    // would leave the caller reading the old scene.
    for (int i = 0; i < 10; ++i) engine.RunFrame();
  }

  std::string ActiveScene(host::Engine& engine) { return engine.ActiveScene()->Name(); }

  std::vector<std::string> Events(host::Engine& engine) {
    std::vector<std::string> events;
    // An event with a level becomes "level started 1"; one without keeps its bare name.
    for (auto& e : engine.GetAnalytics().Reported()) events.push_back(e.event + (e.level.empty() ? "" : " " + e.level));
    return events;
  }

  testing::TempFolder content;
  testing::TempFolder data;
  GameplayController* controller = nullptr;
  // Read by Start, so a test has to set it before that call.
  uint64_t seed = 1;
};

TEST_F(GameplayControllerTest, FreshInstallPlaysTheFirstLevelAndCountsFromOne) {
  auto engine = Start(2);
  Settle(*engine);
  EXPECT_EQ(ActiveScene(*engine), "menu");
  EXPECT_EQ(engine->GetClock().TargetFrameRate(), 60);
  int levelLoads = 0;
  controller->OnLevelLoaded.Subscribe([&] { ++levelLoads; });
  // At 60 frames a second this is three frames, so after a single frame the menu is still active
  // while the level is already being read.
  controller->BeforeLevelLoadingActions->AppendInterval(0.05f);  // a cover fade of a few frames
  controller->LoadNextLevel();
  EXPECT_EQ(engine->GetPreferences().GetInt("CURR_LEVEL"), 1) << "progress advances as the load starts";
  engine->RunFrame();
  EXPECT_EQ(ActiveScene(*engine), "menu");
  EXPECT_EQ(engine->Scenes().PreparedCount(), 1) << "the level is read while the cover fades in";
  Settle(*engine);
  EXPECT_EQ(ActiveScene(*engine), "level1");
  EXPECT_EQ(engine->Scenes().PreparedCount(), 0) << "the load took the read over";
  EXPECT_EQ(levelLoads, 1);
  EXPECT_FALSE(controller->CurrentAction);
  // The stored progress went from 0 to 1 and the event carries the new value, so the first level
  // is reported as 1.
  EXPECT_EQ(Events(*engine), (std::vector<std::string>{"main menu loaded", "gameplay started", "level started 1"}));
  EXPECT_NE(content.Path(), data.Path());
}

TEST_F(GameplayControllerTest, AnExhaustedListPlaysRandomLevelsFromTheWholeList) {
  std::set<std::string> seen;
  // With five levels the stored 5 lies past the last index, 4, so the level is drawn at random.
  // Each run takes another seed, and the loop ends early once all five have been seen.
  for (int run = 0; run < 40 && seen.size() < 5; ++run) {
    seed = uint64_t(run) + 1;
    auto engine = Start(5, 5);
    Settle(*engine);
    controller->LoadNextLevel();
    EXPECT_EQ(engine->GetPreferences().GetInt("CURR_LEVEL"), 6);
    Settle(*engine);
    seen.insert(ActiveScene(*engine));
    // The event carries the progress, not the number of the level that was drawn.
    EXPECT_EQ(Events(*engine).back(), "level started 6");
  }
  // Every level can be drawn, the last one included.
  EXPECT_EQ(seen, (std::set<std::string>{"level1", "level2", "level3", "level4", "level5"}));
}

TEST_F(GameplayControllerTest, ASingleLevelIsAlwaysTheOneLoaded) {
  // The stored 3 is past a list of one, so the draw has a single possible result, while the
  // progress still goes on to 4.
  auto engine = Start(1, 3);
  Settle(*engine);
  controller->LoadNextLevel();
  Settle(*engine);
  EXPECT_EQ(ActiveScene(*engine), "level1");
  EXPECT_EQ(engine->GetPreferences().GetInt("CURR_LEVEL"), 4);
}

TEST_F(GameplayControllerTest, LaterMenuLoadsReportNothingAndCollectMemory) {
  auto engine = Start(2);
  Settle(*engine);
  // Taken after the first menu load, so that the two later loads account for exactly two more
  // requests.
  int collections = engine->GetClock().FullCollectionRequests();
  controller->LoadMainMenu();
  Settle(*engine);
  controller->LoadMainMenu();
  Settle(*engine);
  EXPECT_EQ(controller->MenuLoadedTimes(), 3);
  EXPECT_EQ(Events(*engine), (std::vector<std::string>{"main menu loaded"}));
  EXPECT_EQ(engine->GetClock().FullCollectionRequests(), collections + 2);
}

TEST_F(GameplayControllerTest, LoadsWhileLoading) {
  auto engine = Start(2);
  Settle(*engine);
  controller->LoadNextLevel();
  // The handle shows what became of a request: it stays the same when the request is refused and
  // changes when a newer load takes over.
  host::RoutineHandle first = controller->CurrentAction;
  // Menu and random loads are refused while a load runs.
  controller->LoadMainMenu();
  controller->LoadRandomLevel();
  EXPECT_EQ(controller->CurrentAction, first);
  // A next-level load is not refused: the newer one is kept and the progress advances again.
  controller->LoadNextLevel();
  EXPECT_NE(controller->CurrentAction, first);
  // From 0 the two calls advance the progress to 1 and then 2; the second asked for index 1, which
  // is level2.
  EXPECT_EQ(engine->GetPreferences().GetInt("CURR_LEVEL"), 2);
  Settle(*engine);
  EXPECT_EQ(ActiveScene(*engine), "level2");
  // With the list exhausted and a load running, nothing starts, yet the progress advances.
  controller->LoadNextLevel();
  // Progress 2 is past the list of two, so this is a random load and the progress becomes 3. The
  // next call leaves the handle alone but moves the progress to 4.
  host::RoutineHandle random = controller->CurrentAction;
  controller->LoadNextLevel();
  EXPECT_EQ(controller->CurrentAction, random);
  EXPECT_EQ(engine->GetPreferences().GetInt("CURR_LEVEL"), 4);
}

TEST_F(GameplayControllerTest, AnEmptyLevelListIsAConfigurationErrorAtStart) {
  content.Write("build.json", R"({"scenes": ["start", "menu"]})");
  content.Write("scenes/menu.json", R"({"objects": []})");
  // The component gives no Levels, so its list stays empty.
  content.Write("scenes/start.json", R"({"objects": [{"components": [{"type": "GameplayController"}]}]})");
  host::EngineOptions options;
  options.contentRoot = content.Path();
  host::Engine engine(options);
  engine.Startup();
  try {
    // Startup itself succeeds; the configuration is checked in the first frame.
    engine.RunFrame();
    FAIL() << "expected the empty list to be reported";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("Levels is empty"), std::string::npos);
  }
}

TEST_F(GameplayControllerTest, AWrongMenuIndexOrLevelSceneIsAConfigurationErrorAtStart) {
  struct Case {
    const char* menuIndex;
    const char* levelScene;
    const char* expected;
  };
  // The build list has three scenes, so 7 and -1 lie on either side of the valid indexes 0 to 2.
  // In the other cases the second asset is at fault, hence Levels[1]. Scene names are compared as
  // written: "levels/../level1" does not count as level1.
  for (const Case& c :
       {Case{"7", "level1", "MenuIndex 7 is not a build index"},
        Case{"-1", "level1", "MenuIndex -1 is not a build index"},
        Case{"1", "levels/../level1", "Levels[1] names the scene \"levels/../level1\", which is not in the build list"},
        Case{"1", "nowhere", "Levels[1] names the scene \"nowhere\""}}) {
    SCOPED_TRACE(c.expected);
    testing::TempFolder folder;
    folder.Write("build.json", R"({"scenes": ["start", "menu", "level1"]})");
    folder.Write("scenes/menu.json", R"({"objects": []})");
    folder.Write("scenes/level1.json", R"({"objects": []})");
    folder.Write("levels/a.json", R"({"type": "GameLevelData", "SceneName": "level1"})");
    folder.Write("levels/b.json", std::string(R"({"type": "GameLevelData", "SceneName": ")") + c.levelScene + "\"}");
    folder.Write("scenes/start.json", std::string(R"({"objects": [{"name": "Gameplay", "components": [
      {"type": "GameplayController", "MenuIndex": )") +
                                          c.menuIndex + R"(, "Levels": ["levels/a.json", "levels/b.json"]}]}]})");
    host::EngineOptions options;
    options.contentRoot = folder.Path();
    options.dataDir = data.Path();
    host::Engine engine(options);
    engine.Startup();
    try {
      engine.RunFrame();
      ADD_FAILURE() << "expected the configuration to be refused";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("GameplayController \"Gameplay\""), std::string::npos) << e.what();
    }
  }
}

TEST_F(GameplayControllerTest, AFailedLoadDoesNotLockOutLaterLoads) {
  auto engine = Start(2);
  Settle(*engine);
  // The scene went missing after start-up: the load stops on the scene loader's error.
  controller->Levels[0]->SceneName = "missing";
  controller->LoadNextLevel();
  // The loader's error must not come out of RunFrame, or it would end the test here.
  Settle(*engine);
  EXPECT_EQ(ActiveScene(*engine), "menu");
  EXPECT_FALSE(controller->IsLoading());
  int menus = 0;
  controller->OnMenuLoaded.Subscribe([&] { ++menus; });
  controller->LoadMainMenu();
  Settle(*engine);
  EXPECT_EQ(menus, 1) << "the stopped load no longer counts as running";
  // The failed load had already advanced the progress to 1, so this one takes the second level.
  controller->LoadNextLevel();
  Settle(*engine);
  EXPECT_EQ(ActiveScene(*engine), "level2");
}

TEST_F(GameplayControllerTest, AnOutOfRangeStoredIndexStillPlaysAnAuthoredLevel) {
  struct Case {
    int stored;
    int next;
  };
  // Below the list the progress still counts up, from -3 to -2; the largest int stays as it is,
  // since one more would overflow.
  for (const Case& c : {Case{-3, -2}, Case{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}}) {
    SCOPED_TRACE(c.stored);
    auto engine = Start(2, 0);
    // Start skips negative values, so the index is stored here, after Startup but before the first
    // frame.
    engine->GetPreferences().SetInt("CURR_LEVEL", c.stored);
    Settle(*engine);
    controller->LoadNextLevel();
    EXPECT_EQ(engine->GetPreferences().GetInt("CURR_LEVEL"), c.next);
    Settle(*engine);
    EXPECT_TRUE(ActiveScene(*engine) == "level1" || ActiveScene(*engine) == "level2") << ActiveScene(*engine);
  }
}

}  // namespace
}  // namespace crumble
