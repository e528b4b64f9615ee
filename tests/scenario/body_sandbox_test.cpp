#include <gtest/gtest.h>

#include <algorithm>

#include "character/voxel_character.h"
#include "flow/run_report.h"
#include "game_run.h"
#include "host/engine.h"
#include "physics/voxel_mesh_collider.h"

namespace crumble {
namespace {

// The sandbox level as the game starts it: two idle bodies beside trees cut them down, gather the
// pieces and grow past their first stage; the run report says so.
TEST(BodySandboxScenario, IdleBodiesBreakTheirStructuresAndGrow) {
  testing::GameRun game;
  host::Engine& engine = game.engine;
  game.PlayLevel("sandbox");
  int mostLoose = 0;
  // Within 15 s: both bodies past their first stage (the last flights and fades take a moment).
  auto grown = [&] {
    auto bodies = engine.FindObjectsOfType<VoxelCharacter>();
    return bodies.size() == 2 &&
           std::all_of(bodies.begin(), bodies.end(), [](VoxelCharacter* b) { return b->EvolutionStep() >= 1; });
  };
  for (int frame = 0; frame < 900 && !(frame >= 420 && grown()); ++frame) {
    engine.RunFrame();
    int loose = 0;
    for (VoxelMeshCollider* builder : engine.FindObjectsOfType<VoxelMeshCollider>())
      loose += int(builder->DetachedColliders().size());
    mostLoose = std::max(mostLoose, loose);
  }
  auto report = MakeRunReport(engine);
  ASSERT_FALSE(report["level"].is_null());
  EXPECT_EQ(report["level"]["scene"], "sandbox");
  EXPECT_EQ(report["level"]["state"], "PLAYING");
  ASSERT_EQ(report["participants"].size(), 2u);
  for (const auto& p : report["participants"]) {
    SCOPED_TRACE(p.dump());
    EXPECT_GE(p["stage"].get<int>(), 1);
    EXPECT_GE(p["points"].get<int>(), 56);
    EXPECT_FALSE(p["destroyed"].get<bool>());
  }
  EXPECT_GT(mostLoose, 50) << "the structures broke into loose pieces";
}

// Every level of the build list is a match: one player among opponents, each beside a structure it
// can break on its own, on ground that holds what falls.
class LevelSceneTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelSceneTest, HoldsOnePlayerAmongOpponentsWhoBreakTheirStructures) {
  testing::GameRun game;
  game.PlayLevel(GetParam());
  game.RunFrames(600);
  auto report = MakeRunReport(game.engine);
  ASSERT_FALSE(report["level"].is_null());
  EXPECT_EQ(report["level"]["scene"], GetParam());
  int players = 0, opponents = 0, points = 0;
  for (const auto& p : report["participants"]) {
    SCOPED_TRACE(p.dump());
    (p["kind"] == "player" ? players : opponents) += 1;
    points += p["points"].get<int>();
    EXPECT_FALSE(p["destroyed"].get<bool>()) << "no body falls off the level";
  }
  EXPECT_EQ(players, 1);
  EXPECT_GE(opponents, 3);
  EXPECT_GT(points, 20) << "the bodies broke and gathered voxels of their structures";
}

INSTANTIATE_TEST_SUITE_P(BuildList, LevelSceneTest, ::testing::Values("level1", "level2"));

}  // namespace
}  // namespace crumble
