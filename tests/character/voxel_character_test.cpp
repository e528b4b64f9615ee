/*
 * Takes a body through its life: set-up of the first stage, filling of slots, evolution, and
 * break-up into debris. Evolution and break-up wait for frames: a full shell evolves in the next
 * RunFrame, and a killed body breaks on the third. The first group of tests shares a fixture that
 * has already run one frame, while the break-up tests build a new engine for each case. Debris is
 * made inside Kill, but its voxels come loose, the death is reported and the body is switched off
 * only at the break.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character/body_test_fixture.h"
#include "host/position_constraint.h"
#include "physics/voxel_collider.h"
#include "util/position_constraint_helper.h"

namespace crumble {
namespace {

using testing::MakeBody;
using testing::MakeStage;

class VoxelCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stages of 56, 152 and 152 slots: the last two both have a size ratio of 4 (0.5 / 0.125 and
    // 1.0 / 0.25).
    b = MakeBody(engine, {MakeStage(0, 0), MakeStage(1, 0), MakeStage(2, 1)});
    // Subscribed before the first frame, so the set-up of the first stage is counted and
    // dataChanges is already 1 when a test begins.
    b.body->OnDataChanged.Subscribe([this] { ++dataChanges; });
    b.root->GetTransform().SetPosition(Vec3(1.0f, 2.0f, 3.0f));
    engine.RunFrame();
  }

  VoxelMesh& Shell() { return *b.body->voxelsRenderer; }

  host::Engine engine;
  testing::BodyParts b;
  int dataChanges = 0;
};

TEST_F(VoxelCharacterTest, FirstStageIsSetUpBeforeTheFirstFrame) {
  const VoxelCharacterData* data = b.body->Data();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(dataChanges, 1);
  EXPECT_EQ(b.body->EvolutionStep(), 0);
  EXPECT_EQ(b.body->FreeVoxelsPositions(), 56);
  EXPECT_EQ(b.body->VoxelsOccupationState(), std::vector<bool>(56, false));
  EXPECT_FLOAT_EQ(b.body->InnerCube()->LocalScale().x, 0.25f);
  Vec3 shell = Shell().GetTransform().LocalPosition();
  EXPECT_FLOAT_EQ(shell.x, -0.1875f);
  EXPECT_FLOAT_EQ(shell.z, -0.1875f);
  EXPECT_FLOAT_EQ(Shell().VoxelSize(), 0.125f);
  EXPECT_FLOAT_EQ(b.body->CurrentVoxelSize(), 0.125f);
  VoxelMesh* flight = b.body->FlyingVoxelsRenderer();
  ASSERT_NE(flight, nullptr);
  EXPECT_FLOAT_EQ(flight->VoxelSize(), 0.125f);
  EXPECT_EQ(flight->GameObject().Parent(), nullptr) << "the flight mesh sits at the scene root";
  auto* follow = flight->GameObject().GetComponent<host::PositionConstraint>();
  ASSERT_EQ(follow->Sources.size(), 1u);
  EXPECT_EQ(follow->Sources[0].SourceTransform.Get(), &b.body->GetTransform());
  // The grid cell of a slot is drawn centred on the slot.
  Vec3 drawn = Shell().GetDefaultVoxelWorldPosition(data->Voxels[55].GridPosition);
  // The shell's origin lies on the centre of slot 0, so cell (3, 3, 3) is drawn at -0.1875 + 3 ×
  // 0.125 = 0.1875 on each axis, which is also the centre of slot 55.
  Vec3 slot = b.body->GetTransform().TransformPoint(data->GetLocalVoxelPosition(55));
  EXPECT_NEAR(glm::distance(drawn, slot), 0.0f, 1e-5f);
}

TEST_F(VoxelCharacterTest, ConsumeVirtuallyFillsSlotsInIndexOrder) {
  b.body->ConsumeVirtually(0);
  EXPECT_EQ(b.body->Points, 0);
  EXPECT_EQ(b.body->FreeVoxelsPositions(), 56);
  b.body->ConsumeVirtually(5);
  EXPECT_EQ(b.body->Points, 5);
  EXPECT_EQ(b.body->FreeVoxelsPositions(), 51);
  EXPECT_EQ(b.body->FindFirstFreeVoxel(), 5);
  EXPECT_EQ(Shell().VoxelsCount(), 5);
  EXPECT_TRUE(Shell().HasVoxel(b.body->Data()->Voxels[4].GridPosition));
  EXPECT_FALSE(Shell().HasVoxel(b.body->Data()->Voxels[5].GridPosition));
  // The argument is where the search starts; slot 5 is free too but lies below it.
  EXPECT_EQ(b.body->FindFirstFreeVoxel(10), 10);
}

TEST_F(VoxelCharacterTest, NearestFreeSlotPrefersTheLowerIndexOnATie) {
  // The four middle slots of each of the six faces are equally near the centre, 0.0625, 0.0625 and
  // 0.1875 away along the axes, so the index order decides.
  Vec3 centre = b.body->GetTransform().Position();
  // Of the slots nearest the centre, (1, 0, 1) has the lowest index.
  EXPECT_EQ(b.body->FindNearestVoxelIndex(centre), 5);
  b.body->ConsumeVirtually(6);  // claims 0..5
  EXPECT_EQ(b.body->FindNearestVoxelIndex(centre), 6);
  Vec3 farCorner = b.body->GetTransform().TransformPoint(Vec3(5.0f));
  EXPECT_EQ(b.body->FindNearestVoxelIndex(farCorner), 55);
  // Asks for more than the 50 slots left; once the shell is full, both searches report -1.
  b.body->ConsumeVirtually(100);
  EXPECT_EQ(b.body->FindNearestVoxelIndex(centre), -1);
  EXPECT_EQ(b.body->FindFirstFreeVoxel(), -1);
}

TEST_F(VoxelCharacterTest, FullShellEvolvesAndTheLastStageStays) {
  b.body->ConsumeVirtually(56);
  EXPECT_EQ(b.body->EvolutionStep(), 0) << "evolution waits for the body's own frame";
  engine.RunFrame();
  EXPECT_EQ(b.body->EvolutionStep(), 1);
  EXPECT_EQ(dataChanges, 2);
  EXPECT_EQ(b.body->Points, 56);
  EXPECT_FLOAT_EQ(b.body->InnerCube()->LocalScale().x, 0.5f);
  EXPECT_EQ(b.body->FreeVoxelsPositions(), 152);
  EXPECT_EQ(Shell().VoxelsCount(), 0) << "the new stage starts with an empty shell";

  b.body->ConsumeVirtually(152);
  engine.RunFrame();
  b.body->ConsumeVirtually(1000);
  // Points go up by the full count asked for, though the last stage has only 152 slots. An eaten
  // piece, by contrast, scores only the slots it fills.
  EXPECT_EQ(b.body->Points, 56 + 152 + 1000) << "a full body still scores";
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  EXPECT_EQ(b.body->EvolutionStep(), 2);
  b.body->Evolve();
  EXPECT_EQ(b.body->EvolutionStep(), 2);
  EXPECT_EQ(dataChanges, 3) << "evolving at the last stage changes nothing";
  EXPECT_FLOAT_EQ(b.body->Data()->CharacterSize(), 1.0f);
}

TEST_F(VoxelCharacterTest, SetupColorRecoloursTheInnerCube) {
  b.body->SetupColor(Rgba(0.2f, 0.4f, 0.6f, 1.0f));
  EXPECT_EQ(b.body->innerCubeRenderer->MaterialColor, Rgba(0.2f, 0.4f, 0.6f, 1.0f));
  b.body->ConsumeVirtually(1);
  EXPECT_EQ(Shell().GetVoxelColor(b.body->Data()->Voxels[0].GridPosition), Rgba(0.2f, 0.4f, 0.6f, 1.0f));
}

}  // namespace
}  // namespace crumble

namespace crumble {
namespace {

/// The debris mesh: an empty voxel mesh with its collider builder.
std::shared_ptr<host::ObjectTemplate> DebrisTemplate() {
  return std::make_shared<host::ObjectTemplate>("test/debris.json", host::Json::parse(R"({"objects": [{
    "name": "Debris", "components": [
      {"type": "MeshFilter"}, {"type": "MeshRenderer"}, {"type": "VoxelMesh", "id": "mesh"},
      {"type": "VoxelMeshCollider", "voxelMesh": "#mesh", "GenerateStaticColliders": false}]}]})"));
}

TEST(VoxelCharacterBreakUpTest, BodyBecomesABlockOfDebrisKnockedLooseOnTheThirdFrame) {
  struct Case {
    int characterPower, voxelPower;
    float minVoxelSize, debrisSize;
    int debrisVoxels;
  };
  // A debris voxel is three times the larger of the killer's and the body's own voxel size:
  // max(0.05, 0.125) × 3 = 0.375 in the last case. The cells an axis are CharacterSize over that,
  // rounded up, and the voxel count is their cube: 0.5 / 0.375 ≈ 1.33 gives 2, so 8.
  const std::vector<Case> cases = {
      {3, 1, 0.25f, 0.75f, 27},   // CharacterSize 2, VoxelSize 0.25: n ≈ 2.67, three cells an axis
      {0, 0, 0.125f, 0.375f, 1},  // smaller than one debris voxel: a single one
      {0, 0, 1.0f, 3.0f, 1},      // a killer with larger voxels makes larger debris
      {1, 0, 0.05f, 0.375f, 8},   // CharacterSize 0.5: n ≈ 1.33, two cells an axis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "powers " << c.characterPower << "/" << c.voxelPower << ", min "
                                      << c.minVoxelSize);
    host::Engine engine;
    // The pool is program-wide, so each new engine has to register its own before anything here
    // uses it.
    testing::MakePool(engine);
    auto b = testing::MakeBody(engine, {testing::MakeStage(c.characterPower, c.voxelPower)});
    b.body->destructionVoxelsTemplate = DebrisTemplate();
    b.body->SetupColor(Rgba(0.1f, 0.2f, 0.9f, 1.0f));
    b.root->GetTransform().SetPosition(Vec3(2.0f, 1.0f, -1.0f));
    int deaths = 0;
    b.controller->OnDeath.Subscribe([&](CharacterController*) { ++deaths; });
    engine.RunFrame();

    b.controller->Kill(c.minVoxelSize);
    EXPECT_TRUE(b.body->IsDestroyed());
    VoxelMesh* debris = nullptr;
    // The shell and the flight mesh are voxel meshes too, so the debris is told apart by its name.
    for (VoxelMesh* m : engine.FindObjectsOfType<VoxelMesh>())
      if (m->GameObject().Name() == "Debris") debris = m;
    ASSERT_NE(debris, nullptr) << "made at once, inside the kill";
    EXPECT_EQ(debris->GameObject().Parent(), nullptr);
    EXPECT_FLOAT_EQ(debris->VoxelSize(), c.debrisSize);
    EXPECT_EQ(debris->VoxelsCount(), c.debrisVoxels);
    // Rounded to the nearest whole number, since a cube root just under 3 would otherwise be cut
    // to 2: 27 gives 3 cells, so the top one is 2.
    int top = int(std::lround(std::cbrt(double(c.debrisVoxels)))) - 1;  // the top voxel shows its up side
    EXPECT_EQ(debris->GetVoxelColor(Vec3i(0, top, 0)), Rgba(0.1f, 0.2f, 0.9f, 1.0f)) << "in the body's colour";
    b.controller->Kill(0.5f);  // ignored
    auto* builder = debris->GameObject().GetComponent<VoxelMeshCollider>();
    engine.RunFrame();
    engine.RunFrame();
    EXPECT_EQ(deaths, 0);
    // Two frames after the kill the debris still holds together; the third brings the death and
    // the loose voxels at once.
    EXPECT_TRUE(builder->DetachedColliders().empty());
    engine.RunFrame();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(int(builder->DetachedColliders().size()), c.debrisVoxels) << "every debris voxel is loose";
    EXPECT_FALSE(b.root->ActiveSelf());
    // The flight mesh sits at the scene root, so switching the participant off does not reach it
    // and it has to be switched off separately.
    EXPECT_FALSE(b.body->FlyingVoxelsRenderer()->GameObject().ActiveSelf());
    // More frames show that the death is reported once and that the second kill started nothing.
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    EXPECT_EQ(deaths, 1);
  }
}

TEST(VoxelCharacterBreakUpTest, DebrisIsThrownFromWhereTheBodyIsWhenItBreaks) {
  // The body is carried on between the kill and the break: 20 m away, past the throw's 10 m reach,
  // the debris left where the body was killed is not thrown; carried 1 m, it is.
  for (float carried : {20.0f, 1.0f}) {
    SCOPED_TRACE(::testing::Message() << "carried " << carried << " m");
    host::Engine engine;
    testing::MakePool(engine);
    auto b = testing::MakeBody(engine, {testing::MakeStage(3, 1)});  // 27 debris voxels of 0.75
    b.body->destructionVoxelsTemplate = DebrisTemplate();
    engine.RunFrame();
    b.controller->Kill(0.25f);
    VoxelMeshCollider* builder = nullptr;
    // No structure is built here, so the debris has the only collider builder and it does not
    // matter that the loop keeps the last one found.
    for (VoxelMeshCollider* c : engine.FindObjectsOfType<VoxelMeshCollider>()) builder = c;
    ASSERT_NE(builder, nullptr);
    // The debris has no parent, so it stays behind when the participant is moved.
    b.root->GetTransform().SetPosition(Vec3(carried, 0.0f, 0.0f));
    for (int i = 0; i < 3; ++i) engine.RunFrame();
    ASSERT_EQ(builder->DetachedColliders().size(), 27u);
    // The break comes in the third frame; the speeds are read one frame later, once the physics
    // has taken up the throw.
    engine.RunFrame();
    float fastest = 0.0f;
    for (VoxelCollider* box : builder->DetachedColliders()) {
      Vec3 v = box->RigidBody->Velocity();
      // Only sideways speed counts, because debris that is not thrown can still fall and gain
      // speed downwards.
      fastest = std::max(fastest, glm::length(Vec2(v.x, v.z)));
    }
    if (carried > 10.0f)
      EXPECT_LT(fastest, 0.05f);
    else
      EXPECT_GT(fastest, 0.5f);
  }
}

}  // namespace
}  // namespace crumble
