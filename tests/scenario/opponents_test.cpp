// Opponents on their own: in every level the navigation is built and every opponent stands on it
// before play starts; in the first level they walk, break, gather and grow; in a small arena a
// larger opponent hunts down a smaller one, and a smaller one keeps away from a larger body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ai/level_navigation_map.h"
#include "character/voxel_character.h"
#include "control/character_controller_ai.h"
#include "flow/game_level.h"
#include "host/bt/behavior_tree.h"
#include "host/clock.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/nav/nav_mesh_surface.h"
#include "host/nav/navigation.h"
#include "physics/voxel_mesh_collider.h"
#include "scenario/body_scenario_fixture.h"
#include "scenario/game_run.h"
#include "scenario/play_content.h"

namespace crumble {
namespace {

using namespace crumble::testing;

// The navigation mesh is built over the countdown's frames: each level the game plays must have it
// whole, and every opponent on it, by the time play starts.
class EveryLevelsNavigation : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryLevelsNavigation, IsBuiltWithEveryOpponentOnItBeforePlayStarts) {
  GameRun run;
  run.PlayLevel(GetParam());
  GameLevel* level = nullptr;
  for (int i = 0; i < 600 && !level; ++i) {
    run.RunFrames(1);
    level = run.engine.FindObjectOfType<GameLevel>();
  }
  ASSERT_NE(level, nullptr);
  run.RunFrames(1);
  host::Navigation& navigation = host::Navigation::Of(run.engine);
  while (!navigation.IsComplete() && host::GameTime() < level->StartTime()) run.RunFrames(1);
  ASSERT_TRUE(navigation.IsComplete()) << "still " << navigation.Mesh().PendingTiles()
                                       << " tiles to build at the start";
  EXPECT_GT(navigation.FirstBuildFrames(), 1) << "spread over frames";
  std::vector<CharacterControllerAi*> opponents = run.engine.FindObjectsOfType<CharacterControllerAi>();
  ASSERT_FALSE(opponents.empty());
  for (auto* o : opponents) {
    auto* agent = o->GameObject().GetComponent<host::NavMeshAgent>();
    ASSERT_NE(agent, nullptr) << o->GameObject().Name();
    EXPECT_TRUE(agent->IsOnNavMesh()) << o->GameObject().Name() << " stands off the mesh";
  }
  std::printf("%s: navigation built in %d frames (%.1f ms), %d frames before play\n", GetParam().c_str(),
              navigation.FirstBuildFrames(), navigation.FirstBuildMilliseconds(),
              int((level->StartTime() - host::GameTime()) * 60.0f));
}

std::vector<std::string> LevelsOfTheGame() {
  try {
    return PlayedLevels(CRUMBLE_CONTENT_DIR);
  } catch (const std::exception&) {
    return {};  // the every-level suite reports why the list cannot be read
  }
}

std::string LevelName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Game, EveryLevelsNavigation, ::testing::ValuesIn(LevelsOfTheGame()), LevelName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryLevelsNavigation);

/// The longest peace time of the opponent's tree: the upper end of every IsAngry's PeaceTimeRange
/// in content/ai/opponent.xml. Opponents hunt only once it is over. [Units: seconds]
float LongestPeaceSeconds() {
  std::ifstream in(std::string(CRUMBLE_CONTENT_DIR) + "/ai/opponent.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string tree = text.str();
  static const std::regex range("PeaceTimeRange=\"[^;\"]*;([0-9.]+)\"");
  float longest = -1.0f;
  for (auto it = std::sregex_iterator(tree.begin(), tree.end(), range); it != std::sregex_iterator(); ++it)
    longest = std::max(longest, std::stof((*it)[1].str()));
  return longest;
}

/// The first level, played from its load on: the run, its level and its three opponents.
class OpponentsScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    run.PlayLevel("level1");
    for (int i = 0; i < 600 && !level; ++i) {
      run.RunFrames(1);
      level = run.engine.FindObjectOfType<GameLevel>();
    }
    ASSERT_NE(level, nullptr);
    run.RunFrames(2);
    opponents = run.engine.FindObjectsOfType<CharacterControllerAi>();
    ASSERT_EQ(opponents.size(), 3u);
  }

  GameRun run;
  GameLevel* level = nullptr;
  std::vector<CharacterControllerAi*> opponents;
};

TEST_F(OpponentsScenario, InTheFirstLevelEveryOpponentMovesBreaksAndGathersAndTwoGrow) {
  std::map<CharacterControllerAi*, Vec3> start;
  std::map<CharacterControllerAi*, float> farthest;
  for (auto* o : opponents) start[o] = o->GetTransform().Position();
  int structureVoxels = 0;
  for (auto* s : run.engine.FindObjectsOfType<VoxelMeshCollider>()) structureVoxels += s->InitialVoxelsCount();

  // Points when play begins: what the bodies took from beside them during the countdown.
  std::map<CharacterControllerAi*, int> pointsAtStart;
  while (host::GameTime() < level->StartTime() + 60.0f) {
    run.RunFrames(1);
    for (auto* o : opponents) {
      if (o->GameObject().ActiveInHierarchy())
        farthest[o] = std::max(farthest[o], glm::distance(o->GetTransform().Position(), start[o]));
      if (host::GameTime() < level->StartTime()) pointsAtStart[o] = o->Voxel()->Points;
    }
  }
  int grown = 0;
  for (auto* o : opponents) {
    EXPECT_GT(farthest[o], 1.0f) << o->GameObject().Name() << " hardly moved";
    EXPECT_GT(o->Voxel()->Points, pointsAtStart[o]) << o->GameObject().Name() << " gathered nothing in play";
    grown += o->Voxel()->EvolutionStep() >= 1;
  }
  EXPECT_GE(grown, 2);
  int detached = 0;
  for (auto* s : run.engine.FindObjectsOfType<VoxelMeshCollider>()) detached += s->DetachedVoxelsCount();
  EXPECT_GT(detached, structureVoxels / 20) << "the structures were broken";
}

// In the first level, each structure a body breaks into has been told to finish its boxes before
// the blow: the bodies carry trigger spheres that reach past their attacks. A structure left with
// one box in three would lose only a third of what an attack covers.
TEST_F(OpponentsScenario, InTheFirstLevelEveryStructureABodyBreaksIntoHasAllItsBoxes) {
  std::vector<VoxelMeshCollider*> structures = run.engine.FindObjectsOfType<VoxelMeshCollider>();
  ASSERT_FALSE(structures.empty());
  int broken = 0;
  while (host::GameTime() < level->StartTime() + 30.0f) {
    std::vector<int> before(structures.size());
    for (size_t i = 0; i < structures.size(); ++i) before[i] = structures[i]->DetachedVoxelsCount();
    run.RunFrames(1);
    for (size_t i = 0; i < structures.size(); ++i) {
      VoxelMeshCollider* s = structures[i];
      if (s->DetachedVoxelsCount() == before[i]) continue;
      ++broken;
      // Started this frame at the latest, the finishing takes a step a frame.
      EXPECT_GE(s->CurrentGenerationStep(), s->CollidersGenerationSteps - 1)
          << s->GameObject().Name() << " was broken into with " << s->CurrentGenerationStep() << " of "
          << s->CollidersGenerationSteps << " steps of its boxes built";
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(broken, 0) << "no body broke into a structure";
}

// In the first level, an opponent grown four stages (to larger voxels than the others') kills the
// smaller bodies, which flee it: at the latest once its peace time is over and it hunts. Four, so
// that the others, breaking and growing meanwhile, are still smaller when it starts to hunt.
TEST_F(OpponentsScenario, InTheFirstLevelAGrownOpponentKillsTheSmallerBodiesWhichFleeIt) {
  CharacterControllerAi* hunter = opponents[0];
  for (int stage = 0; stage < 4; ++stage) {
    hunter->Voxel()->ConsumeVirtually(hunter->Voxel()->FreeVoxelsPositions());
    run.RunFrames(1);
  }
  ASSERT_EQ(hunter->Voxel()->EvolutionStep(), 4);
  auto stages = [&] {
    std::string text;
    for (auto* o : opponents) {
      text += o->GameObject().Name() + " at stage " + std::to_string(o->Voxel()->EvolutionStep());
      text += o->Voxel()->IsDestroyed() ? " (destroyed); " : "; ";
    }
    return text + std::to_string(host::GameTime() - level->StartTime()) + " s into the level";
  };
  auto branch = [](CharacterControllerAi* o) {
    auto* tree = o->GameObject().GetComponent<host::BehaviorTree>();
    return tree && tree->Instance() ? tree->Instance()->RunningPath() : std::string();
  };
  float peace = LongestPeaceSeconds();
  ASSERT_GT(peace, 0.0f) << "the opponent's tree has a peace time";
  bool fled = false;
  while (host::GameTime() < level->StartTime() + peace + 40.0f && !(fled && hunter->Voxel()->Kills > 0)) {
    run.RunFrames(1);
    for (auto* o : opponents)
      if (o != hunter && o->GameObject().ActiveInHierarchy())
        fled = fled || branch(o).find("/Flee/Flee") != std::string::npos;
  }
  EXPECT_TRUE(fled) << "no smaller opponent fled";
  EXPECT_GE(hunter->Voxel()->Kills, 1) << stages();
  EXPECT_FALSE(hunter->Voxel()->IsDestroyed()) << stages();
}

// A level without a navigation map or surface: the navigation covers the ground it finds, and
// opponents, having no points to visit, wander.
class MaplessLevel : public ::testing::Test, public BodyScenario {};

TEST_F(MaplessLevel, OpponentsWander) {
  GameLevel* level = AddLevel();
  CharacterController* opponent = Spawn("templates/body_opponent.json", Vec3(1.0f, 0.0f, 1.0f));
  RunFrames(1);
  Vec3 start = opponent->GetTransform().Position();
  float farthest = 0.0f;
  while (host::GameTime() < level->StartTime() + 10.0f) {
    RunFrames(1);
    farthest = std::max(farthest, glm::distance(opponent->GetTransform().Position(), start));
  }
  EXPECT_GT(farthest, 1.0f);
  EXPECT_EQ(LevelNavigationMap::Instance(), nullptr);
}

// A flat arena 10 × 10 with a navigation map and no structures.
class OpponentArena : public ::testing::Test, public BodyScenario {
 protected:
  void SetUp() override {
    level = AddLevel();
    host::SceneObject* navigation = engine->CreateObject("Navigation");
    auto* surface = navigation->AddComponent<host::NavMeshSurface>();
    surface->Center = Vec3(0.0f, 0.5f, 0.0f);
    surface->Size = Vec3(10.0f, 3.0f, 10.0f);
    navigation->AddComponent<LevelNavigationMap>();
  }
  /// Grows a body by whole stages at once.
  void Grow(CharacterController* c, int stages = 1) {
    for (int i = 0; i < stages; ++i) {
      c->Voxel()->ConsumeVirtually(c->Voxel()->FreeVoxelsPositions());
      RunFrames(1);
    }
    ASSERT_EQ(c->Voxel()->EvolutionStep(), stages);
  }
  float Distance(CharacterController* a, CharacterController* b) const {
    return glm::distance(a->GetTransform().Position(), b->GetTransform().Position());
  }

  GameLevel* level = nullptr;
};

TEST_F(OpponentArena, ALargerOpponentCatchesAndKillsASmallerOne) {
  CharacterController* hunter = Spawn("templates/body_opponent.json", Vec3(-1.0f, 0.0f, 0.0f));
  CharacterController* prey = Spawn("templates/body_opponent.json", Vec3(2.0f, 0.0f, 1.0f));
  RunFrames(1);
  // Opponents hunt only bodies of smaller voxels: grow the hunter to the first stage with larger
  // voxels than the prey's, whichever stage of the body's list that is.
  int stages = 0;
  const auto& list = hunter->Voxel()->evolutionStages;
  while (stages + 1 < int(list.size()) && list[stages]->VoxelSize() <= prey->Voxel()->Data()->VoxelSize()) ++stages;
  ASSERT_GT(list[stages]->VoxelSize(), prey->Voxel()->Data()->VoxelSize()) << "no stage has larger voxels";
  Grow(hunter, stages);
  float peace = LongestPeaceSeconds();
  ASSERT_GT(peace, 0.0f) << "the opponent's tree has a peace time";
  bool killed = RunUntil([&] { return prey->Voxel()->IsDestroyed(); }, int((peace + 70.0f) * 60.0f));
  EXPECT_TRUE(killed);
  EXPECT_FALSE(hunter->Voxel()->IsDestroyed());
  EXPECT_EQ(hunter->Voxel()->Kills, 1);
}

TEST_F(OpponentArena, ASmallerOpponentKeepsItsDistanceFromALargerBody) {
  CharacterController* big = Spawn("templates/body_player.json", Vec3(0.0f));
  CharacterController* small = Spawn("templates/body_opponent.json", Vec3(0.6f, 0.0f, 0.0f));
  RunFrames(1);
  Grow(big);
  RunUntil([&] { return host::GameTime() > level->StartTime() + 1.5f; }, 600);
  EXPECT_GT(Distance(big, small), 0.75f) << "it fled";
  float closest = 1e9f;
  while (host::GameTime() < level->StartTime() + 12.0f) {
    RunFrames(1);
    closest = std::min(closest, Distance(big, small));
  }
  EXPECT_GT(closest, 0.6f) << "it never came back within reach";
  EXPECT_FALSE(small->Voxel()->IsDestroyed());
}

}  // namespace
}  // namespace crumble
