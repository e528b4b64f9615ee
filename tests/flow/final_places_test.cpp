#include "flow/final_places.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/voxel_character.h"
#include "control/character_controller_ai.h"
#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "flow/player_data.h"
#include "host/engine.h"

namespace crumble {
namespace {

// A level with the player and three opponents; bodies have no stages, which the places ignore.
class FinalPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    level = engine.CreateObject("Level")->AddComponent<GameLevel>();
    for (int i = 0; i < 4; ++i) {
      host::SceneObject* o = engine.CreateObject("Body " + std::to_string(i));
      CharacterController* c = i == 0 ? static_cast<CharacterController*>(o->AddComponent<CharacterControllerPlayer>())
                                      : o->AddComponent<CharacterControllerAi>();
      if (i == 0)
        o->AddComponent<PlayerDataLive>();
      else
        o->AddComponent<PlayerDataAi>();
      c->VoxelCharacter.Reset(o->AddComponent<VoxelCharacter>());
      bodies.push_back(c);
    }
    engine.RunFrame();
    ASSERT_EQ(level->Characters().size(), 4u);
    for (size_t i = 0; i < 4; ++i) ASSERT_EQ(level->Characters()[i].Get(), bodies[i]);
  }

  /// Kills a body and runs the frames its break-up takes, so that it is in the death order.
  void KillAndWait(CharacterController* c) {
    c->Kill(0.125f);
    for (int i = 0; i < 4; ++i) engine.RunFrame();
  }

  host::Engine engine;
  GameLevel* level = nullptr;
  std::vector<CharacterController*> bodies;  // the player first
};

TEST_F(FinalPlacesTest, TheLivingByPointsAboveTheDeadInReverseOrderOfDeath) {
  bodies[1]->Voxel()->Points = 5;
  bodies[2]->Voxel()->Points = 40;
  bodies[3]->Voxel()->Points = 40;  // a tie keeps the level's order
  bodies[0]->Voxel()->Points = 90;
  EXPECT_EQ(FinalPlaces(*level), (std::vector<int>{1, 4, 2, 3}));

  KillAndWait(bodies[3]);
  KillAndWait(bodies[1]);
  EXPECT_EQ(FinalPlaces(*level), (std::vector<int>{1, 3, 2, 4})) << "the first to die is last";
}

TEST_F(FinalPlacesTest, ABodyStillBreakingUpIsPlacedAsTheLastToDie) {
  // An opponent is killed, the player a frame later; the opponent's break-up ends first and leaves
  // one body alive, so the level finishes with the player neither alive nor in the death order.
  KillAndWait(bodies[3]);
  std::vector<bool> finishes;
  std::vector<int> placesAtTheFinish;
  level->OnLevelFinished.Subscribe([&](bool won) {
    finishes.push_back(won);
    if (placesAtTheFinish.empty()) placesAtTheFinish = FinalPlaces(*level);
  });
  bodies[1]->Kill(0.125f);
  engine.RunFrame();
  bodies[0]->Kill(0.125f);
  for (int i = 0; i < 3 && finishes.empty(); ++i) engine.RunFrame();
  ASSERT_EQ(finishes, std::vector<bool>{false});
  ASSERT_EQ(level->DeathOrder().size(), 2u) << "the player is still breaking up";
  EXPECT_EQ(placesAtTheFinish, (std::vector<int>{2, 3, 1, 4}))
      << "the survivor first, then the player breaking up, then the dead";

  // Once its break-up is over the player is in the death order, in the same place.
  for (int i = 0; i < 4; ++i) engine.RunFrame();
  ASSERT_EQ(level->DeathOrder().size(), 3u);
  EXPECT_EQ(FinalPlaces(*level), (std::vector<int>{2, 3, 1, 4}));
}

}  // namespace
}  // namespace crumble
