#include <gtest/gtest.h>

#include <vector>

#include "physics/voxel_collider.h"
#include "scenario/body_scenario_fixture.h"
#include "voxels/voxel_mesh.h"

namespace crumble {
namespace {

using namespace crumble::testing;

// A body beside a wall of large voxels: it attacks on its own, pieces fall, the part of the wall
// above the cut breaks off, the body gathers, grows and evolves.
class BodyGatheringScenario : public ::testing::Test, public BodyScenario {
 protected:
  void SetUp() override {
    controller = Spawn("templates/body_player.json", Vec3(0.0f));
    body = controller->Voxel();
    // Four columns of 0.5 voxels, ten high, just in front of the body. A low durability makes every
    // voxel that lost its way straight down to the ground break off.
    wall = MakeStructure(*engine, Block({0, 0, 0}, {4, 10, 1}), 0.5f, Vec3(-0.75f, 0.25f, 0.4f), 2.0f);
    body->OnDataChanged.Subscribe([this] { ++dataChanges; });
    body->OnConsumeVoxel.Subscribe([this](float) { ++consumed; });
  }

  int Pieces() const { return int(wall.builder->DetachedColliders().size()); }

  CharacterController* controller = nullptr;
  VoxelCharacter* body = nullptr;
  TestStructure wall;
  int dataChanges = 0;
  int consumed = 0;
};

TEST_F(BodyGatheringScenario, AttacksGathersGrowsAndEvolves) {
  std::vector<std::pair<AttackType, bool>> attacks;
  controller->OnAttackPerformed.Subscribe([&](std::pair<AttackType, bool> a) { attacks.push_back(a); });
  RunFrames(1);
  ASSERT_NE(body->Data(), nullptr);
  EXPECT_EQ(dataChanges, 1);

  // Nothing before the one-second cool-down has passed.
  RunUntil([] { return host::GameTime() >= 1.0f; }, 120);
  EXPECT_TRUE(attacks.empty());
  EXPECT_EQ(wall.mesh->VoxelsCount(), 40);

  // The ground attack lands (its impact is 0.3 s into the animation).
  ASSERT_TRUE(RunUntil([&] { return !attacks.empty(); }, 60));
  float attackTime = host::GameTime();
  EXPECT_EQ(attacks[0], std::make_pair(AttackType::GROUND, true));
  int attackPieces = Pieces();
  int broken = 40 - wall.mesh->VoxelsCount() + attackPieces;
  ASSERT_GT(broken, 0);
  EXPECT_EQ(attackPieces, (broken + 3) / 4) << "one voxel in four falls as a piece";
  float pieceScale = wall.builder->DetachedColliders()[0]->Scale;
  EXPECT_FLOAT_EQ(pieceScale, 1.0f);

  // A few frames later the part above the cut breaks off.
  RunFrames(2);
  EXPECT_EQ(Pieces(), attackPieces) << "the island search needs a few frames";
  ASSERT_TRUE(RunUntil([&] { return Pieces() > attackPieces; }, 30));
  EXPECT_GT(host::GameTime() - attackTime, 2.0f / 60.0f);

  // Nothing is gathered before GatheringDelay has passed since the pieces fell.
  RunUntil([&] { return host::GameTime() >= attackTime + body->GatheringDelay - 0.05f; }, 60);
  EXPECT_EQ(body->Points, 0);
  EXPECT_EQ(consumed, 0);

  // Then the pieces are gathered and fly into the shell: a 0.5 piece is worth 4 × 4 body voxels.
  ASSERT_TRUE(RunUntil([&] { return consumed > 0; }, 60));
  EXPECT_GE(body->Points, 1);
  EXPECT_LE(body->Points, 16 * consumed);
  EXPECT_FALSE(body->MovingVoxels().empty());
  ASSERT_TRUE(RunUntil([&] { return body->voxelsRenderer->VoxelsCount() > 0; }, 60)) << "flights arrive";

  // When every slot is filled and the last voxels have arrived and faded, the body evolves.
  ASSERT_TRUE(RunUntil([&] { return body->EvolutionStep() == 1; }, 240)) << "points: " << body->Points;
  EXPECT_GE(body->Points, 56);
  EXPECT_EQ(dataChanges, 2);
  ASSERT_GE(body->evolutionStages.size(), 2u);
  const float nextSize = body->evolutionStages[1]->CharacterSize();
  EXPECT_GT(nextSize, body->evolutionStages[0]->CharacterSize()) << "the authored stages grow";
  EXPECT_EQ(body->Data(), body->evolutionStages[1].get());
  EXPECT_FLOAT_EQ(body->Data()->CharacterSize(), nextSize);
  EXPECT_FLOAT_EQ(body->InnerCube()->LocalScale().x, nextSize);
  EXPECT_EQ(body->FreeVoxelsPositions(), int(body->Data()->Voxels.size()));
}

TEST_F(BodyGatheringScenario, OffScreenTheAttackDeletesAndCreditsDirectly) {
  cameraObject->GetTransform().SetRotation(EulerDegrees(Vec3(0.0f, 180.0f, 0.0f)));  // looking away
  int credited = 0;
  controller->DestructionHelper->OnVoxelsDeletedBecauseInvisibility.Subscribe([&](int n) { credited += n; });
  bool attacked = false;
  controller->OnAttackPerformed.Subscribe([&](std::pair<AttackType, bool>) { attacked = true; });
  ASSERT_TRUE(RunUntil([&] { return attacked; }, 120));
  EXPECT_FALSE(controller->DestructionHelper->Visibility->Visible());
  EXPECT_EQ(Pieces(), 0) << "no physical pieces off screen";
  EXPECT_LT(wall.mesh->VoxelsCount(), 40);
  // 0.5 voxels for a body of 0.125 voxels: 4 × 4 body voxels for every voxel that would have fallen.
  EXPECT_GT(credited, 0);
  EXPECT_EQ(credited % 16, 0);
  EXPECT_EQ(body->Points, credited);
  EXPECT_EQ(body->voxelsRenderer->VoxelsCount(), std::min(credited, 56)) << "the shell is filled directly";
  EXPECT_TRUE(body->MovingVoxels().empty());
  // The part above the cut still breaks, and is deleted too.
  RunFrames(40);
  EXPECT_EQ(Pieces(), 0);
  std::vector<Vec3i> standing;
  wall.mesh->GetStaticVoxels(standing);
  EXPECT_LT(int(standing.size()), 40 - 4);
}

}  // namespace
}  // namespace crumble
