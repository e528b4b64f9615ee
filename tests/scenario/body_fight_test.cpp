/*
 * Puts two bodies within reach of each other and checks what a kill, or a fall out of the level,
 * leads to. The fixture spawns both, switches off the opponent's own behaviour and records the
 * death and finish events in the order they arrive. A test may first grow one body to decide the
 * fight, then runs frames until a body counts as destroyed. Destruction comes first and the death
 * event three frames later, so the tests run those extra frames before they look at deaths, the
 * finish or the level's state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/bt/behavior_tree.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/physics/rigid_body.h"
#include "physics/voxel_collider.h"
#include "scenario/body_scenario_fixture.h"
#include "voxels/voxel_mesh.h"

namespace crumble {
namespace {

using namespace crumble::testing;

// A level with the player and one opponent facing each other within reach.
class BodyFightScenario : public ::testing::Test, public BodyScenario {
 protected:
  void SetUp() override {
    level = AddLevel();
    player = Spawn("templates/body_player.json", Vec3(0.0f));
    opponent = Spawn("templates/body_opponent.json", Vec3(0.0f, 0.0f, 0.35f));
    opponent->GetTransform().SetRotation(EulerDegrees(Vec3(0.0f, 180.0f, 0.0f)));
    // The fight on its own: the opponent's behaviour and its agent stay out of it.
    opponent->GetComponent<host::BehaviorTree>()->SetEnabled(false);
    opponent->GetComponent<host::NavMeshAgent>()->SetEnabled(false);
    level->OnLevelFinished.Subscribe([this](bool won) { finishes.push_back(won); });
    player->OnDeath.Subscribe([this](CharacterController* c) { deaths.push_back(c); });
    opponent->OnDeath.Subscribe([this](CharacterController* c) { deaths.push_back(c); });
    RunFrames(1);
  }

  /// Grows a body to its second stage at once.
  void Grow(CharacterController* c) {
    // Stages count from 0, so step 1 is the second one; the amount has to be enough to reach it
    // but not the next. A failed ASSERT returns from this helper only, and the calling test goes
    // on.
    c->Voxel()->ConsumeVirtually(56);
    RunFrames(1);
    ASSERT_EQ(c->Voxel()->EvolutionStep(), 1);
  }

  /// The debris objects at the scene's root.
  std::vector<VoxelMesh*> Debris() {
    std::vector<VoxelMesh*> found;
    for (VoxelMesh* m : engine->FindObjectsOfType<VoxelMesh>())
      if (m->GameObject().Name() == "Debris") found.push_back(m);
    return found;
  }

  /// Runs until one of the two bodies is destroyed; returns it.
  CharacterController* RunUntilKill() {
    // The result of RunUntil is not needed: after 400 frames without a kill both checks below fail
    // and the caller gets null. Were both bodies destroyed, the player would be returned.
    RunUntil([&] { return player->Voxel()->IsDestroyed() || opponent->Voxel()->IsDestroyed(); }, 400);
    if (player->Voxel()->IsDestroyed()) return player;
    if (opponent->Voxel()->IsDestroyed()) return opponent;
    return nullptr;
  }

  GameLevel* level = nullptr;
  CharacterController* player = nullptr;
  CharacterController* opponent = nullptr;
  // One entry for each event, so comparing with a whole vector checks the value and also that the
  // event came exactly once.
  std::vector<bool> finishes;
  std::vector<CharacterController*> deaths;
};

TEST_F(BodyFightScenario, TheLargerPlayerKillsAndWins) {
  Grow(player);
  CharacterController* victim = RunUntilKill();
  ASSERT_EQ(victim, opponent);
  EXPECT_GE(host::GameTime(), level->StartTime()) << "no attack during the countdown";
  EXPECT_EQ(player->Voxel()->Kills, 1);
  EXPECT_FALSE(player->Voxel()->IsDestroyed());

  // The victim is replaced by a block of debris voxels in its colour, knocked loose three frames on.
  std::vector<VoxelMesh*> debris = Debris();
  ASSERT_EQ(debris.size(), 1u);
  float largerVoxel = std::max(player->Voxel()->Data()->VoxelSize(), opponent->Voxel()->Data()->VoxelSize());
  EXPECT_GT(player->Voxel()->Data()->VoxelSize(), opponent->Voxel()->Data()->VoxelSize()) << "the grown body's";
  EXPECT_FLOAT_EQ(debris[0]->VoxelSize(), 3.0f * largerVoxel) << "3 × the larger of the two voxel sizes";
  EXPECT_EQ(debris[0]->VoxelsCount(), 1) << "a body smaller than one debris voxel makes one";
  auto* debrisBuilder = debris[0]->GameObject().GetComponent<VoxelMeshCollider>();
  // The frames are split 2 + 1 to pin the delay: after two nothing has died and the debris is
  // still whole, and the third brings both the death and the loose voxel.
  RunFrames(2);
  EXPECT_TRUE(deaths.empty());
  EXPECT_TRUE(debrisBuilder->DetachedColliders().empty());
  RunFrames(1);
  ASSERT_EQ(deaths, std::vector<CharacterController*>{opponent}) << "Die on the third frame";
  EXPECT_EQ(debrisBuilder->DetachedColliders().size(), 1u);
  // The dead body is switched off but its object still exists, so the test can go on reading it
  // through the same pointer.
  EXPECT_FALSE(opponent->GameObject().ActiveSelf());
  EXPECT_FALSE(opponent->Voxel()->FlyingVoxelsRenderer()->GameObject().ActiveSelf());
  ASSERT_EQ(level->DeathOrder().size(), 1u);
  EXPECT_EQ(level->DeathOrder()[0].Get(), opponent);
  EXPECT_EQ(finishes, std::vector<bool>{true});
  EXPECT_EQ(level->CurrentState(), GameLevelState::WON);

  // The debris is a loose voxel like any other: the winner gathers it.
  int points = player->Voxel()->Points;
  RunUntil([&] { return player->Voxel()->Points > points; }, 120);
  EXPECT_GT(player->Voxel()->Points, points);
}

TEST_F(BodyFightScenario, TheLargerOpponentKillsThePlayerAndTheLevelIsLost) {
  Grow(opponent);
  ASSERT_EQ(RunUntilKill(), player);
  RunFrames(3);
  ASSERT_EQ(deaths, std::vector<CharacterController*>{player});
  EXPECT_EQ(finishes, std::vector<bool>{false});
  EXPECT_EQ(level->CurrentState(), GameLevelState::FAILED);
  EXPECT_EQ(opponent->Voxel()->Kills, 1);
}

TEST_F(BodyFightScenario, OfTwoEqualBodiesExactlyOneKillsTheOther) {
  CharacterController* victim = RunUntilKill();
  ASSERT_NE(victim, nullptr);
  CharacterController* winner = victim == player ? opponent : player;
  // One frame more than the death takes, so that an attack still under way in the victim would
  // show up as a second kill or death.
  RunFrames(4);
  EXPECT_FALSE(winner->Voxel()->IsDestroyed()) << "the victim's own attack performs nothing any more";
  EXPECT_EQ(winner->Voxel()->Kills, 1);
  EXPECT_EQ(deaths, std::vector<CharacterController*>{victim});
  // Either body may win here, so the expected flag follows the winner: true when it is the player,
  // false when it is the opponent.
  EXPECT_EQ(finishes, std::vector<bool>{winner == player});
}

TEST_F(BodyFightScenario, ABodyThatFallsOutOfTheLevelDies) {
  opponent->GetComponent<host::RigidBody>()->SetIsKinematic(false);  // no agent holds it up
  opponent->GetTransform().SetPosition(Vec3(30.0f, 0.5f, 0.0f));     // beyond the ground's edge
  ASSERT_TRUE(RunUntil([&] { return opponent->Voxel()->IsDestroyed(); }, 120));
  EXPECT_LT(opponent->GetTransform().Position().y, -3.0f);
  RunFrames(3);
  EXPECT_EQ(deaths, std::vector<CharacterController*>{opponent});
  ASSERT_EQ(level->DeathOrder().size(), 1u);
  EXPECT_EQ(finishes, std::vector<bool>{true}) << "the player is the last body alive";
  // A fall is nobody's kill: the player wins the level with the count still at 0.
  EXPECT_EQ(player->Voxel()->Kills, 0);
}

}  // namespace
}  // namespace crumble
