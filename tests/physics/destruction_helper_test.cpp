#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "character/body_test_fixture.h"
#include "host/physics/physics.h"
#include "host/routine_scheduler.h"
#include "physics/destruction_helper.h"
#include "physics/frustrum_checker.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_mesh_collider.h"

namespace crumble {
namespace {

using namespace crumble::testing;

// An attacker at the origin (its helper on the participant's root) and level structures of small
// voxels in front of it.
class DestructionHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    DestructionHelper::Clear();
    MakePool(*engine);
    attacker = MakeBody(*engine, {MakeStage(0, 0)}, true, "Attacker");
    AddBodyCollider(attacker);
    helper = attacker.root->AddComponent<DestructionHelper>();
    helper->StaticVoxelsMask = AttachedVoxelsMask;
    helper->CharactersMask = CharactersMask;
    attacker.body->destructionHelper.Reset(helper);
    helper->OnVoxelsDeletedBecauseInvisibility.Subscribe([this](int n) { credited.push_back(n); });
  }

  /// A block of 0.125 voxels whose near face is 0.1 in front of the attacker.
  TestStructure Wall(float voxelSize = 0.125f, float x = -0.5f) {
    return MakeStructure(*engine, Block({0, 0, 0}, {8, 4, 4}), voxelSize, Vec3(x, 0.0f, 0.1f + voxelSize / 2));
  }

  /// Attached boxes the attack sphere holds.
  int BoxesInSphere(Vec3 pos, float radius) {
    std::vector<host::ColliderHit> hits;
    host::OverlapSphere(pos, radius, AttachedVoxelsMask, hits);
    int n = 0;
    for (const host::ColliderHit& hit : hits)
      if (Vec3i voxel; VoxelMeshCollider::AttachedVoxelOf(hit, voxel)) ++n;
    return n;
  }

  void Hide() {
    auto* checker = attacker.root->AddComponent<FrustrumChecker>();  // no camera, no bounds: hidden
    helper->Visibility.Reset(checker);
  }

  std::unique_ptr<host::Engine> engine;
  BodyParts attacker;
  DestructionHelper* helper = nullptr;
  std::vector<int> credited;
  const Vec3 centre{0.0f, 0.1875f, 0.0f};
  const float radius = 0.375f;
};

TEST_F(DestructionHelperTest, VisibleAttackTurnsOneVoxelInCreationFactorIntoAPiece) {
  struct Case {
    float expectedSize, scaleFactor;
    int creationFactor;
  };
  // Worked examples for level voxels of 0.125.
  for (Case c : {Case{0.125f, 1.0f, 4}, Case{0.25f, 2.0f, 32}, Case{0.0625f, 1.0f, 4}}) {
    SCOPED_TRACE(c.expectedSize);
    TestStructure wall = Wall();
    engine->RunFrame();
    int k = BoxesInSphere(centre, radius);
    ASSERT_GT(k, 8);
    int before = wall.mesh->VoxelsCount();
    EXPECT_TRUE(helper->DestroyInRadius(centre, c.expectedSize, radius, false));
    int pieces = (k + c.creationFactor - 1) / c.creationFactor;
    ASSERT_EQ(int(wall.builder->DetachedColliders().size()), pieces);
    EXPECT_FLOAT_EQ(wall.builder->DetachedColliders()[0]->Scale, c.scaleFactor);
    EXPECT_TRUE(wall.builder->DetachedColliders()[0]->IsDetached);
    EXPECT_EQ(wall.mesh->VoxelsCount(), before - (k - pieces)) << "the others are deleted";
    EXPECT_EQ(BoxesInSphere(centre, radius), 0);
    EXPECT_EQ(credited.back(), 0) << "a visible attacker is credited nothing";
    EXPECT_EQ(DestructionHelper::CurrentlyDetachingCount(), 1u);
    engine->Destroy(&wall.mesh->GameObject());
    engine->RunFrame();
  }
}

TEST_F(DestructionHelperTest, HiddenAttackerDeletesEverythingAndIsCreditedAtOnce) {
  struct Case {
    float expectedSize;
    int subdivision, creationFactor;
  };
  Hide();
  engine->RunFrame();
  int points = 0;
  for (Case c : {Case{0.125f, 1, 4}, Case{0.0625f, 2, 4}, Case{0.25f, 1, 32}}) {
    SCOPED_TRACE(c.expectedSize);
    TestStructure wall = Wall();
    engine->RunFrame();
    int k = BoxesInSphere(centre, radius);
    EXPECT_TRUE(helper->DestroyInRadius(centre, c.expectedSize, radius, false));
    EXPECT_TRUE(wall.builder->DetachedColliders().empty()) << "no physical pieces off screen";
    EXPECT_EQ(wall.mesh->VoxelsCount(), 128 - k);
    int expected = c.subdivision * c.subdivision * ((k + c.creationFactor - 1) / c.creationFactor);
    EXPECT_EQ(credited.back(), expected);
    points += expected;
    EXPECT_EQ(attacker.body->Points, points) << "the body is credited through ConsumeVirtually";
    engine->Destroy(&wall.mesh->GameObject());
    engine->RunFrame();
  }
  // The credited voxels went straight into the shell (one stage only: it stays full).
  EXPECT_EQ(attacker.body->FreeVoxelsPositions(), std::max(0, 56 - points));
}

TEST_F(DestructionHelperTest, EmptySphereHitsNothingAndStartsNoSearch) {
  TestStructure wall = Wall(0.125f, 5.0f);  // far to the side
  engine->RunFrame();
  EXPECT_FALSE(helper->DestroyInRadius(centre, 0.125f, radius, false));
  EXPECT_EQ(credited, std::vector<int>{0}) << "raised with 0 all the same";
  EXPECT_EQ(DestructionHelper::CurrentlyDetachingCount(), 0u);
  EXPECT_EQ(wall.mesh->VoxelsCount(), 128);
}

TEST_F(DestructionHelperTest, EachMeshInTheSphereGetsItsOwnGroupAndSearch) {
  TestStructure left = MakeStructure(*engine, Block({0, 0, 0}, {4, 4, 4}), 0.125f, Vec3(-0.5f, 0.0f, 0.16f));
  TestStructure right = MakeStructure(*engine, Block({0, 0, 0}, {4, 4, 4}), 0.125f, Vec3(0.0625f, 0.0f, 0.16f));
  engine->RunFrame();
  int k = BoxesInSphere(centre, radius);
  int leftBefore = left.mesh->VoxelsCount(), rightBefore = right.mesh->VoxelsCount();
  ASSERT_TRUE(helper->DestroyInRadius(centre, 0.125f, radius, false));
  int leftHit = leftBefore - left.mesh->VoxelsCount() + int(left.builder->DetachedColliders().size());
  int rightHit = rightBefore - right.mesh->VoxelsCount() + int(right.builder->DetachedColliders().size());
  ASSERT_GT(leftHit, 0);
  ASSERT_GT(rightHit, 0);
  EXPECT_EQ(leftHit + rightHit, k);
  // Each group counts its voxels from 0: its first voxel is always a piece.
  EXPECT_EQ(int(left.builder->DetachedColliders().size()), (leftHit + 3) / 4);
  EXPECT_EQ(int(right.builder->DetachedColliders().size()), (rightHit + 3) / 4);
  EXPECT_EQ(DestructionHelper::CurrentlyDetachingCount(), 2u);
}

TEST_F(DestructionHelperTest, SecondAttackDuringASearchBreaksVoxelsButStartsNoSearch) {
  TestStructure wall = Wall();
  engine->RunFrame();
  ASSERT_TRUE(helper->DestroyInRadius(centre, 0.125f, radius, false));
  ASSERT_TRUE(DestructionHelper::IsCurrentlyDetaching(wall.mesh));
  int afterFirst = wall.mesh->VoxelsCount();
  ASSERT_TRUE(helper->DestroyInRadius(centre + Vec3(0.25f, 0.0f, 0.1f), 0.125f, radius, false));
  EXPECT_LT(wall.mesh->VoxelsCount(), afterFirst);
  EXPECT_EQ(DestructionHelper::CurrentlyDetachingCount(), 1u);
  // The search calls back within a few frames (a flood of four layers); the mesh leaves the set.
  for (int i = 0; i < 12 && DestructionHelper::IsCurrentlyDetaching(wall.mesh); ++i) engine->RunFrame();
  EXPECT_FALSE(DestructionHelper::IsCurrentlyDetaching(wall.mesh));
}

TEST_F(DestructionHelperTest, CutColumnLosesItsUpperPartAFewFramesLater) {
  // A one-voxel column, 24 voxels high, right in front of the attacker: the attack cuts its foot.
  std::vector<Vec3i> column;
  column.reserve(24);
  for (int y = 0; y < 24; ++y) column.emplace_back(0, y, 0);
  TestStructure tower = MakeStructure(*engine, column, 0.125f, Vec3(0.0f, 0.0625f, 0.25f));
  engine->RunFrame();
  int k = BoxesInSphere(centre, radius);
  ASSERT_GT(k, 0);
  ASSERT_TRUE(helper->DestroyInRadius(centre, 0.125f, radius, false));
  int piecesOfTheAttack = int(tower.builder->DetachedColliders().size());
  EXPECT_EQ(piecesOfTheAttack, (k + 3) / 4);
  int staticLeft = 24 - k;
  engine->RunFrame();
  EXPECT_EQ(int(tower.builder->DetachedColliders().size()), piecesOfTheAttack) << "not at once";
  for (int i = 0; i < 40; ++i) engine->RunFrame();
  std::vector<Vec3i> still;
  tower.mesh->GetStaticVoxels(still);
  EXPECT_TRUE(still.empty()) << "the unsupported part above the cut broke off";
  // The island voxels continue the group's count: one in four of them falls as a piece.
  int total = int(tower.builder->DetachedColliders().size());
  EXPECT_EQ(total, (k + staticLeft + 3) / 4);
}

TEST_F(DestructionHelperTest, HiddenAttackerIsCreditedForTheIslandsItsSearchDeletes) {
  Hide();
  std::vector<Vec3i> column;
  column.reserve(24);
  for (int y = 0; y < 24; ++y) column.emplace_back(0, y, 0);
  TestStructure tower = MakeStructure(*engine, column, 0.125f, Vec3(0.0f, 0.0625f, 0.25f));
  engine->RunFrame();
  int k = BoxesInSphere(centre, radius);
  ASSERT_GT(k, 0);
  ASSERT_LT(k, 24);
  ASSERT_TRUE(helper->DestroyInRadius(centre, 0.125f, radius, false));
  ASSERT_EQ(credited.size(), 1u);
  EXPECT_EQ(credited.back(), (k + 3) / 4);
  for (int i = 0; i < 40; ++i) engine->RunFrame();
  EXPECT_EQ(tower.mesh->VoxelsCount(), 0) << "the part above the cut is deleted unseen";
  EXPECT_TRUE(tower.builder->DetachedColliders().empty());
  ASSERT_GT(credited.size(), 1u) << "the island is credited when it is deleted";
  // The island continues the group's count: one in four of the whole column, as seen on screen.
  int total = 0;
  for (int n : credited) total += n;
  EXPECT_EQ(total, (24 + 3) / 4);
  EXPECT_EQ(attacker.body->Points, total);
}

// --- Body attacks ---------------------------------------------------------------------------------

class DestructionHelperBodyTest : public DestructionHelperTest {
 protected:
  BodyParts Other(Vec3 offset, int characterPower) {
    BodyParts other = MakeBody(*engine, {MakeStage(characterPower, 0)}, false, "Other");
    AddBodyCollider(other);
    other.root->GetTransform().SetPosition(offset);
    return other;
  }
};

TEST_F(DestructionHelperBodyTest, KillsBodiesNotLargerAndSparesTheLarger) {
  struct Case {
    int otherPower;
    bool killed;
  };
  for (Case c : {Case{0, true}, Case{1, false}}) {
    BodyParts other = Other(Vec3(0.0f, 0.0f, 0.5f), c.otherPower);
    TestStructure wall = Wall();
    engine->RunFrame();
    int kills = attacker.body->Kills;
    EXPECT_TRUE(helper->DestroyInRadius(centre, 0.125f, 1.0f, false));
    EXPECT_EQ(other.body->IsDestroyed(), c.killed);
    EXPECT_EQ(attacker.body->Kills, kills + (c.killed ? 1 : 0));
    EXPECT_EQ(wall.mesh->VoxelsCount(), 128) << "a body attack touches no voxel";
    EXPECT_TRUE(credited.empty());
    for (int i = 0; i < 5; ++i) engine->RunFrame();
    engine->Destroy(other.root);
    engine->Destroy(&wall.mesh->GameObject());
    engine->RunFrame();
  }
}

TEST_F(DestructionHelperBodyTest, JumpAttackSparesBodiesBehindTheAttacker) {
  struct Case {
    float z;
    bool ignoreBackwards, killed;
  };
  for (Case c : {Case{-0.3f, true, true}, Case{-0.31f, true, false}, Case{-0.6f, false, true}}) {
    SCOPED_TRACE(::testing::Message() << c.z << (c.ignoreBackwards ? " jump" : " ground"));
    BodyParts other = Other(Vec3(0.0f, 0.0f, c.z), 0);
    engine->RunFrame();
    // The attacker's forward is +z, so the projection of the other's offset is z.
    EXPECT_TRUE(helper->DestroyInRadius(centre, 0.125f, 1.0f, c.ignoreBackwards));
    EXPECT_EQ(other.body->IsDestroyed(), c.killed);
    for (int i = 0; i < 5; ++i) engine->RunFrame();
    engine->Destroy(other.root);
    engine->RunFrame();
  }
}

TEST_F(DestructionHelperBodyTest, ABodyAlreadyBreakingUpCountsAsNoSecondKill) {
  BodyParts other = Other(Vec3(0.0f, 0.0f, 0.5f), 0);
  // A second attacker on the victim's far side, whose sphere holds the victim but not the first.
  BodyParts rival = MakeBody(*engine, {MakeStage(0, 0)}, false, "Rival");
  AddBodyCollider(rival);
  rival.root->GetTransform().SetPosition(Vec3(0.0f, 0.0f, 1.0f));
  auto* rivalHelper = rival.root->AddComponent<DestructionHelper>();
  rivalHelper->CharactersMask = CharactersMask;
  rival.body->destructionHelper.Reset(rivalHelper);
  int deaths = 0;
  other.controller->OnDeath.Subscribe([&](CharacterController*) { ++deaths; });
  engine->RunFrame();
  EXPECT_TRUE(helper->DestroyInRadius(centre, 0.125f, 0.6f, false));
  ASSERT_TRUE(other.body->IsDestroyed());
  EXPECT_TRUE(helper->DestroyInRadius(centre, 0.125f, 0.6f, false)) << "still a body attack";
  EXPECT_TRUE(rivalHelper->DestroyInRadius(Vec3(0.0f, 0.1875f, 1.0f), 0.125f, 0.6f, false));
  EXPECT_EQ(attacker.body->Kills, 1);
  EXPECT_EQ(rival.body->Kills, 0) << "the victim was already dying";
  EXPECT_FALSE(attacker.body->IsDestroyed());
  for (int i = 0; i < 6; ++i) engine->RunFrame();
  EXPECT_EQ(deaths, 1);
}

// --- The island searches' bookkeeping ------------------------------------------------------------------

TEST_F(DestructionHelperTest, SearchOfADeadAttackerReleasesItsMesh) {
  // The attacker dies before its search first called back, or after, while the search still runs
  // its next pass (a second hit changed the mesh during the first).
  for (bool calledBack : {false, true}) {
    SCOPED_TRACE(calledBack ? "after the first callback" : "before the first callback");
    BodyParts first = MakeBody(*engine, {MakeStage(0, 0)}, false, "First");
    auto* firstHelper = first.root->AddComponent<DestructionHelper>();
    firstHelper->StaticVoxelsMask = AttachedVoxelsMask;
    TestStructure wall = Wall();
    engine->RunFrame();
    ASSERT_TRUE(firstHelper->DestroyInRadius(centre, 0.125f, radius, false));
    if (calledBack) {
      engine->RunFrame();
      ASSERT_TRUE(firstHelper->DestroyInRadius(centre + Vec3(0.25f, 0.0f, 0.1f), 0.125f, radius, false));
      for (int i = 0; i < 30 && DestructionHelper::IsCurrentlyDetaching(wall.mesh); ++i) engine->RunFrame();
      ASSERT_FALSE(DestructionHelper::IsCurrentlyDetaching(wall.mesh));
    }
    ASSERT_TRUE(DestructionHelper::IsSearchingIslands(wall.mesh));
    first.root->SetActive(false);  // the attacker died: its search stops without calling back
    EXPECT_FALSE(DestructionHelper::IsSearchingIslands(wall.mesh));
    EXPECT_FALSE(DestructionHelper::IsCurrentlyDetaching(wall.mesh));

    ASSERT_TRUE(helper->DestroyInRadius(centre + Vec3(-0.3f, 0.0f, 0.0f), 0.125f, radius, false));
    EXPECT_TRUE(DestructionHelper::IsCurrentlyDetaching(wall.mesh)) << "a later attack searches the mesh again";
    EXPECT_EQ(DestructionHelper::IslandSearchCount(), 1u);
    engine->Destroy(first.root);
    engine->Destroy(&wall.mesh->GameObject());
    engine->RunFrame();
  }
}

TEST_F(DestructionHelperTest, NothingInTheSharedStateOutlivesItsMesh) {
  TestStructure wall = Wall();
  engine->RunFrame();
  ASSERT_TRUE(helper->DestroyInRadius(centre, 0.125f, radius, false));
  ASSERT_EQ(DestructionHelper::CurrentlyDetachingCount(), 1u);
  engine->Destroy(&wall.mesh->GameObject());  // its scene goes away
  engine->RunFrame();
  EXPECT_EQ(DestructionHelper::CurrentlyDetachingCount(), 0u);
  EXPECT_EQ(DestructionHelper::IslandSearchCount(), 0u);
  // A new structure in the same place is searched as any other.
  TestStructure again = Wall();
  engine->RunFrame();
  ASSERT_TRUE(helper->DestroyInRadius(centre, 0.125f, radius, false));
  EXPECT_TRUE(DestructionHelper::IsCurrentlyDetaching(again.mesh));
  EXPECT_EQ(DestructionHelper::CurrentlyDetachingCount(), 1u);
}

// Three one-voxel columns 24 high on one mesh, a metre apart; each attack cuts one column's foot.
class DestructionHelperColumnsTest : public DestructionHelperTest {
 protected:
  void SetUp() override {
    DestructionHelperTest::SetUp();
    std::vector<Vec3i> voxels;
    for (int column = 0; column < 3; ++column)
      for (int y = 0; y < 24; ++y) voxels.emplace_back(8 * column, y, 0);
    columns = MakeStructure(*engine, voxels, 0.125f, Vec3(0.0f, 0.0625f, 0.25f));
  }

  /// A hidden attacker of its own, whose credits are recorded in `into`.
  DestructionHelper* HiddenAttacker(const char* name, std::vector<int>& into) {
    BodyParts body = MakeBody(*engine, {MakeStage(0, 0)}, false, name);
    auto* other = body.root->AddComponent<DestructionHelper>();
    other->StaticVoxelsMask = AttachedVoxelsMask;
    other->Visibility.Reset(body.root->AddComponent<FrustrumChecker>());  // no camera: hidden
    other->OnVoxelsDeletedBecauseInvisibility.Subscribe([&into](int n) { into.push_back(n); });
    return other;
  }

  Vec3 FootOf(int column) const { return centre + Vec3(float(column), 0.0f, 0.0f); }

  /// Static voxels left in a column.
  int Standing(int column) const {
    std::vector<Vec3i> still;
    columns.mesh->GetStaticVoxels(still);
    return int(std::count_if(still.begin(), still.end(), [&](Vec3i v) { return v.x == 8 * column; }));
  }

  static int Sum(const std::vector<int>& credits) {
    int total = 0;
    for (int n : credits) total += n;
    return total;
  }

  TestStructure columns;
};

TEST_F(DestructionHelperColumnsTest, LaterAttacksJoinTheRunningSearchAndTakeItsNextPasses) {
  std::vector<int> secondCredits, thirdCredits;
  DestructionHelper* second = HiddenAttacker("Second", secondCredits);
  DestructionHelper* third = HiddenAttacker("Third", thirdCredits);
  engine->RunFrame();
  host::RoutineScheduler& routines = engine->Routines();

  ASSERT_TRUE(helper->DestroyInRadius(FootOf(0), 0.125f, radius, false));
  ASSERT_TRUE(DestructionHelper::IsCurrentlyDetaching(columns.mesh));
  size_t waiting = routines.WaitingCount();
  engine->RunFrame();  // the first pass reads the mesh's voxels,
  engine->RunFrame();  // then its ground layer

  // Before the first callback: the second attacker (hidden, voxels half the level's) joins.
  ASSERT_TRUE(second->DestroyInRadius(FootOf(2), 0.0625f, radius, false));
  EXPECT_EQ(DestructionHelper::IslandSearchCount(), 1u);
  EXPECT_EQ(routines.WaitingCount(), waiting) << "no second search";
  for (int i = 0; i < 60 && DestructionHelper::IsCurrentlyDetaching(columns.mesh); ++i) engine->RunFrame();
  ASSERT_FALSE(DestructionHelper::IsCurrentlyDetaching(columns.mesh));
  EXPECT_EQ(Standing(0), 0) << "the first pass, the first attacker's, knocked its column's top loose";
  EXPECT_GT(Standing(2), 0) << "the first pass saw the mesh before the second attack";
  EXPECT_EQ(Standing(1), 24);

  // After the first callback, once the second pass (the second attacker's) has read the mesh: the
  // third attacker joins.
  engine->RunFrame();
  engine->RunFrame();
  ASSERT_TRUE(DestructionHelper::IsSearchingIslands(columns.mesh));
  ASSERT_TRUE(third->DestroyInRadius(FootOf(1), 0.125f, radius, false));
  EXPECT_EQ(DestructionHelper::IslandSearchCount(), 1u);
  EXPECT_FALSE(DestructionHelper::IsCurrentlyDetaching(columns.mesh)) << "its first callback has run";
  EXPECT_EQ(routines.WaitingCount(), waiting) << "no third search";

  for (int i = 0; i < 200 && DestructionHelper::IsSearchingIslands(columns.mesh); ++i) engine->RunFrame();
  EXPECT_FALSE(DestructionHelper::IsSearchingIslands(columns.mesh)) << "the search ends once nothing changes";
  EXPECT_EQ(Standing(1), 0);
  EXPECT_EQ(Standing(2), 0);
  // Each hidden attacker is credited for its whole column, its cut and its island with its own
  // values: one voxel in four, subdivision² each (2² for the second, 1 for the third).
  EXPECT_EQ(Sum(secondCredits), 4 * 6);
  EXPECT_EQ(Sum(thirdCredits), 1 * 6);
  EXPECT_EQ(Sum(credited), 0) << "the visible first attacker made pieces instead";
  EXPECT_GT(secondCredits.size(), 1u) << "credited at its attack and again for the island";
  EXPECT_GT(thirdCredits.size(), 1u);
}

TEST_F(DestructionHelperColumnsTest, AnAttackerDeadSinceItsAttackIsCreditedNothingForItsIslands) {
  std::vector<int> secondCredits;
  DestructionHelper* second = HiddenAttacker("Second", secondCredits);
  engine->RunFrame();
  ASSERT_TRUE(helper->DestroyInRadius(FootOf(0), 0.125f, radius, false));
  engine->RunFrame();
  engine->RunFrame();
  ASSERT_TRUE(second->DestroyInRadius(FootOf(2), 0.125f, radius, false));
  ASSERT_EQ(secondCredits.size(), 1u);
  second->GameObject().SetActive(false);  // it dies; the search is the first attacker's and goes on
  for (int i = 0; i < 200 && DestructionHelper::IsSearchingIslands(columns.mesh); ++i) engine->RunFrame();
  EXPECT_EQ(Standing(2), 0) << "its island is knocked loose all the same";
  EXPECT_EQ(secondCredits.size(), 1u);
}

TEST_F(DestructionHelperTest, NonPositiveVoxelSizeIsAnErrorAndTouchesNothing) {
  TestStructure wall = Wall();
  engine->RunFrame();
  for (float size : {0.0f, -0.125f, std::nanf("")}) {
    SCOPED_TRACE(size);
    EXPECT_THROW(helper->DestroyInRadius(centre, size, radius, false), std::invalid_argument);
  }
  EXPECT_EQ(wall.mesh->VoxelsCount(), 128);
  EXPECT_TRUE(credited.empty());
  EXPECT_EQ(DestructionHelper::CurrentlyDetachingCount(), 0u);
}

TEST_F(DestructionHelperTest, HugeAttackerVoxelsStillMakeOnlyTheFirstPiece) {
  // 1024 times the level's voxels: 4 × 1024³ does not fit a 32-bit int.
  TestStructure wall = Wall();
  engine->RunFrame();
  int k = BoxesInSphere(centre, radius);
  ASSERT_GT(k, 1);
  EXPECT_TRUE(helper->DestroyInRadius(centre, 0.125f * 1024.0f, radius, false));
  ASSERT_EQ(wall.builder->DetachedColliders().size(), 1u);
  EXPECT_FLOAT_EQ(wall.builder->DetachedColliders()[0]->Scale, 1024.0f);
  EXPECT_EQ(wall.mesh->VoxelsCount(), 128 - (k - 1));
}

}  // namespace
}  // namespace crumble
