// The collider builder of a voxel mesh: generation steps, detachment, falling pieces and their
// expiry, release of its boxes, and the trigger that finishes generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "host/camera.h"
#include "host/physics/box_collider.h"
#include "host/physics/box_set_collider.h"
#include "host/physics/physics.h"
#include "host/physics/rigid_body.h"
#include "host/physics/sphere_collider.h"
#include "physics/voxel_collider.h"
#include "voxel_physics_fixture.h"

namespace crumble {
namespace {

using physics_test::AddVoxelStructure;
using physics_test::BlockAsset;
using physics_test::MeshSettings;
using physics_test::PoolRig;

// Drives a voxel mesh's collider builder frame by frame and checks which voxels have a box, and
// which kind. A voxel gains an attached box in a shared box set on layer 6 when its generation
// step runs. DetachVoxels then either deletes the voxel or gives it a falling box from the pool on
// layer 7, which goes back when it expires, is released or its builder is destroyed. The order
// matters: tests run one frame after building a structure, so that the first step is done, before
// they read or detach boxes.
class VoxelMeshColliderTest : public ::testing::Test {
 protected:
  // Adds the structure to this test's engine without running a frame. With the default 0.1 voxel
  // size, voxel x has its centre at 0.1 * x from the object's position, which the world positions
  // in the tests rely on.
  VoxelMeshCollider* Structure(Vec3i size, MeshSettings settings = {}) {
    return AddVoxelStructure(rig.engine, BlockAsset(size), settings);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rig.engine.RunFrame();
  }
  // GoogleTest makes a new fixture for each test, so pool counts and falling boxes do not carry
  // over from one test to the next.
  PoolRig rig;
};

TEST_F(VoxelMeshColliderTest, GenerationStepsThinTheSnapshotEvenly) {
  struct Case {
    int steps;
    bool generate;
    std::vector<int> countsAfterFrames;  // after the first frame, then after each frame of finishing
  };
  const Case cases[] = {
      {3, true, {4, 7, 10, 10}},  // 10 voxels: indices 0,3,6,9 / 1,4,7 / 2,5,8
      {1, true, {10, 10}},
      {3, false, {0, 4, 7, 10}},  // nothing until asked; the first step then runs in the same frame
  };
  for (const Case& c : cases) {
    // A separate engine for each case keeps the structures of earlier cases out of its frames.
    PoolRig local;
    MeshSettings settings;
    settings.steps = c.steps;
    settings.generate = c.generate;
    VoxelMeshCollider* builder = AddVoxelStructure(local.engine, BlockAsset({10, 1, 1}), settings);
    local.engine.RunFrame();
    EXPECT_EQ(builder->AttachedCount(), c.countsAfterFrames[0]) << c.steps << c.generate;
    // Runs one outstanding step at once, without waiting for a frame, and leaves the others to the
    // frames that follow.
    builder->FinishGeneration();
    // The check comes before the frame, so entry 1 is the count straight after FinishGeneration.
    // For 3 steps it reads 7 there, 10 after one more frame, and still 10 after another, when no
    // step is left.
    for (size_t i = 1; i < c.countsAfterFrames.size(); ++i) {
      EXPECT_EQ(builder->AttachedCount(), c.countsAfterFrames[i]) << c.steps << c.generate << " finishing, frame " << i;
      local.engine.RunFrame();
    }
    EXPECT_EQ(builder->CurrentGenerationStep(), c.steps);
    EXPECT_EQ(builder->AttachedCount(), 10);
  }
}

TEST_F(VoxelMeshColliderTest, FirstStepCoversEveryThirdVoxelOfTheSnapshot) {
  // The offset position makes world and mesh space differ, so a box placed in the wrong space
  // would miss the centres checked below.
  VoxelMeshCollider* builder = Structure({10, 1, 1}, {.steps = 3, .position = {1, 0, 0}});
  Frames(1);
  std::vector<Vec3i> snapshot;
  // The builder deals voxels to steps by their index in this list, not by coordinate, so the test
  // must walk the same list in the same order.
  builder->GetVoxelMesh()->GetStaticVoxels(snapshot);
  ASSERT_NE(builder->AttachedBoxes(), nullptr);
  EXPECT_EQ(builder->AttachedBoxes()->GameObject().Layer(), 6);
  EXPECT_EQ(builder->AttachedBoxes()->BoxSize(), Vec3(builder->GetVoxelMesh()->VoxelSize()));
  for (size_t i = 0; i < snapshot.size(); ++i) {
    bool boxed = builder->HasAttachedBox(snapshot[i]);
    EXPECT_EQ(boxed, i % 3 == 0) << i;
    if (!boxed) continue;
    Vec3 centre = builder->GetVoxelMesh()->GetDefaultVoxelWorldPosition(snapshot[i]);
    EXPECT_EQ(builder->AttachedBoxCenter(snapshot[i]), centre);
    std::vector<host::ColliderHit> found;
    // A radius of 0.01 stays inside one box of half size 0.05, so a neighbour 0.1 away cannot be
    // hit as well.
    host::OverlapSphere(centre, 0.01f, host::LayerBit(6), found);
    ASSERT_EQ(found.size(), 1u);
    Vec3i voxel;
    EXPECT_EQ(VoxelMeshCollider::AttachedVoxelOf(found[0], voxel), builder);
    EXPECT_EQ(voxel, snapshot[i]);
    // The hit must carry the bounds of the single box, not those of the whole set, because the
    // voxel has to be found from it.
    EXPECT_EQ(found[0].bounds.center, centre);
    EXPECT_NEAR(found[0].bounds.extents.x, 0.05f, 1e-6f);
  }
}

TEST_F(VoxelMeshColliderTest, AHitOnAnAttachedBoxNamesItsVoxelAnywhereInAStructure) {
  // Scattered voxels on every side of the origin: each box finds its voxel again.
  auto asset = std::make_shared<VoxelMeshAsset>();
  std::vector<Vec3i> voxels;
  for (int x = -3; x <= 4; ++x)
    for (int y = -2; y <= 3; ++y)
      for (int z = -4; z <= 2; ++z)
        if ((x * 5 + y * 3 + z * 7) % 4 == 0) voxels.emplace_back(x, y, z);
  for (Vec3i v : voxels) asset->GetVoxelData()[v] = VoxelData(Rgba(0.8f, 0.4f, 0.2f, 1), 1.0f);
  VoxelMeshCollider* builder = AddVoxelStructure(rig.engine, asset, {.steps = 1});
  Frames(1);
  for (Vec3i v : voxels) {
    SCOPED_TRACE(::testing::Message() << v.x << ',' << v.y << ',' << v.z);
    std::vector<host::ColliderHit> found;
    host::OverlapSphere(builder->GetVoxelMesh()->GetDefaultVoxelWorldPosition(v), 0.01f, host::LayerBit(6), found);
    ASSERT_EQ(found.size(), 1u);
    Vec3i voxel;
    EXPECT_EQ(VoxelMeshCollider::AttachedVoxelOf(found[0], voxel), builder);
    EXPECT_EQ(voxel, v);
  }
}

TEST_F(VoxelMeshColliderTest, LaterStepsGiveNoBoxToVoxelsKnockedLooseMeanwhile) {
  // 10 voxels, 3 steps: step 0 has run; voxel 1 (step 1) falls and voxel 2 (step 2) is deleted
  // before their steps come.
  VoxelMeshCollider* builder = Structure({10, 1, 1}, {.steps = 3});
  Frames(1);
  std::vector<VoxelCollider*> result;
  // The predicate chooses deletion: true for voxel 2 removes it outright, false for voxel 1 makes
  // it fall. Neither has an attached box yet, so the later steps must look at the voxel's state
  // and not just at the snapshot.
  builder->DetachVoxels({{1, 0, 0}, {2, 0, 0}}, &result, 1.0f, [](Vec3i v) { return v.x == 2; });
  ASSERT_EQ(result.size(), 1u);
  builder->FinishGeneration();
  Frames(3);
  EXPECT_EQ(builder->CurrentGenerationStep(), 3);
  EXPECT_FALSE(builder->HasAttachedBox({1, 0, 0})) << "a falling voxel keeps its one box";
  EXPECT_FALSE(builder->HasAttachedBox({2, 0, 0})) << "a deleted voxel gets none";
  // Step 0 boxed 0, 3, 6 and 9; step 1 adds 4 and 7 without 1, and step 2 adds 5 and 8 without 2,
  // which makes 4 + 2 + 2 = 8.
  EXPECT_EQ(builder->AttachedCount(), 8);
  for (int x : {1, 2}) {
    Vec3 centre = builder->GetVoxelMesh()->GetDefaultVoxelWorldPosition({x, 0, 0});
    // The query is limited to layer 6, so the falling box of voxel 1, on layer 7, cannot be
    // mistaken for an attached one.
    EXPECT_TRUE(host::OverlapSphere(centre, 0.01f, host::LayerBit(6)).empty())
        << "no attached box where voxel " << x << " was";
  }
}

TEST_F(VoxelMeshColliderTest, DetachVoxelsCallsThePredicateOncePerVoxelInOrder) {
  VoxelMeshCollider* builder = Structure({4, 1, 1}, {.steps = 1});
  Frames(1);
  int updated = 0;
  builder->OnUpdated.Subscribe([&] { ++updated; });
  // The shuffled order shows that neither the predicate calls nor the results are sorted: 2 and 0
  // are deleted, and 3 and 1 come back as pieces in that order.
  std::vector<Vec3i> order = {{2, 0, 0}, {0, 0, 0}, {3, 0, 0}, {1, 0, 0}};
  std::vector<Vec3i> asked;
  std::vector<VoxelCollider*> result;
  int queuedBefore = rig.pool->QueuedCount();
  builder->DetachVoxels(order, &result, 2.0f, [&](Vec3i v) {
    asked.push_back(v);
    return v.x % 2 == 0;  // delete the even ones
  });
  EXPECT_EQ(asked, order);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0]->Metadata.VoxelPosition, Vec3i(3, 0, 0));
  EXPECT_EQ(result[1]->Metadata.VoxelPosition, Vec3i(1, 0, 0));
  for (VoxelCollider* box : result) {
    EXPECT_TRUE(box->IsDetached);
    EXPECT_EQ(box->GameObject().Layer(), 7);
    EXPECT_EQ(box->Scale, 2.0f);
    // The piece's edge is the voxel size times the scale passed in: 0.1 * 2.0 = 0.2.
    EXPECT_NEAR(box->Collider->Size().x, 0.2f, 1e-6f);
    EXPECT_FALSE(box->RigidBody->IsKinematic());
  }
  EXPECT_EQ(builder->DetachedColliders(), result);
  EXPECT_EQ(builder->AttachedCount(), 0);
  EXPECT_EQ(builder->AttachedBoxes()->BoxCount(), 0) << "every attached box left the world";
  // Two falling boxes out of the pool; attached boxes are no pool boxes.
  EXPECT_EQ(rig.pool->QueuedCount(), queuedBefore - 2);
  EXPECT_TRUE(builder->GetVoxelMesh()->IsDeleted({0, 0, 0}));
  EXPECT_TRUE(builder->GetVoxelMesh()->IsDetached({1, 0, 0}));
  EXPECT_EQ(builder->DetachedVoxelsCount(), 2) << "two of four voxels no longer exist; falling ones still do";
  EXPECT_EQ(updated, 1);
  // A null result list and an empty predicate are both accepted.
  builder->DetachVoxels({}, nullptr, 1.0f, {});
  EXPECT_EQ(updated, 2) << "an empty list still recounts and raises";
}

TEST_F(VoxelMeshColliderTest, PredicateAlwaysTrueMakesNoPiecesAndNoPredicateMakesOnlyPieces) {
  VoxelMeshCollider* builder = Structure({8, 1, 1}, {.steps = 3});
  Frames(1);
  std::vector<VoxelCollider*> result;
  // Voxels 2 and 4 have no attached box after step 0, which boxed 0, 3 and 6, yet they count as
  // deleted just like voxel 0.
  builder->DetachVoxels({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, &result, 1.0f, [](Vec3i) { return true; });
  EXPECT_TRUE(result.empty());
  EXPECT_TRUE(builder->DetachedColliders().empty());
  EXPECT_EQ(builder->DetachedVoxelsCount(), 3);
  // Voxel 7's generation step has not run: it has no attached box to release, but still falls.
  ASSERT_FALSE(builder->HasAttachedBox({7, 0, 0}));
  builder->DetachVoxels({{6, 0, 0}, {7, 0, 0}}, &result, 1.0f, {});
  EXPECT_EQ(result.size(), 2u);
  // The count stays at 3 because a falling voxel is not counted until it is deleted.
  EXPECT_EQ(builder->DetachedVoxelsCount(), 3);
  EXPECT_FALSE(builder->HasAttachedBox({6, 0, 0}));
}

TEST_F(VoxelMeshColliderTest, FallingVoxelsDropAndTheirQuadsFollowTheirBox) {
  // A ground to land on, and one voxel knocked loose from a 3-voxel-high column.
  host::SceneObject* ground = rig.engine.CreateObject("Ground");
  ground->GetTransform().SetPosition({0, -0.5f, 0});
  // The box is 1 high and centred at -0.5, so its top is at y = 0 and the column's lowest voxel,
  // centred at 0.05, stands exactly on it.
  ground->AddComponent<host::BoxCollider>()->SetSize({10, 1, 10});
  VoxelMeshCollider* builder = Structure({1, 3, 1}, {.steps = 1, .position = {0, 0.05f, 0}});
  // Meshes apply placements only while some camera sees them.
  host::SceneObject* eye = rig.engine.CreateObject("Camera");
  eye->GetTransform().SetPosition({0, 0.2f, -3});
  eye->AddComponent<host::Camera>();
  Frames(1);
  std::vector<VoxelCollider*> result;
  // Voxel 1 is deleted to open a gap of one voxel, and voxel 2 falls through it.
  builder->DetachVoxels({{0, 2, 0}, {0, 1, 0}}, &result, 1.0f, [](Vec3i v) { return v.y == 1; });
  ASSERT_EQ(result.size(), 1u);
  VoxelCollider& piece = *result[0];
  Frames(90);
  // It fell from y = 0.25 onto the voxel left below.
  EXPECT_NEAR(piece.GetTransform().Position().y, 0.15f, 0.01f);
  Vec3 quadCentre(0.0f);
  VoxelInfo info;
  ASSERT_TRUE(builder->GetVoxelMesh()->TryGetVoxelInfo({0, 2, 0}, info));
  auto quads = builder->GetVoxelMesh()->Quads();
  // Entry 0 is the index of the up quad; a negative value would mean there is no such quad, and
  // the index below would be out of range.
  ASSERT_GE(info[0], 0);
  for (int c = 0; c < 4; ++c) quadCentre += Vec3(quads[size_t(info[0])].Corner(c).Position) / 4.0f;
  // The up quad sits half a voxel above the box's centre, in the mesh's space.
  Vec3 expected = piece.GetTransform().Position() + Vec3(0, 0.05f, 0) - builder->GetTransform().Position();
  EXPECT_NEAR(glm::length(quadCentre - expected), 0.0f, 2e-3f);
}

TEST_F(VoxelMeshColliderTest, FallingVoxelExpiresInTheFirstFramePastItsLifetime) {
  VoxelMeshCollider* builder = Structure({2, 1, 1}, {.steps = 1, .lifetime = 0.5f});
  Frames(1);
  std::vector<VoxelCollider*> result;
  builder->DetachVoxels({{1, 0, 0}}, &result, 1.0f, {});
  // The pointer stays usable after expiry, since the box is queued in the pool and not destroyed.
  VoxelCollider* box = result[0];
  // Taken before the frames run, so the limit stays fixed whatever happens to the box once it is
  // back in the pool.
  float activatedAt = box->EnabledAt;
  while (true) {
    float before = rig.engine.GetClock().Time();
    rig.engine.RunFrame();
    float now = rig.engine.GetClock().Time();
    if (now > activatedAt + 0.5f) {
      EXPECT_GT(now, activatedAt + 0.5f);
      // The previous frame was still within the lifetime, so this is the first frame past it. A
      // piece aged exactly 0.5 is still alive, as the comparison is strict.
      EXPECT_LE(before, activatedAt + 0.5f);
      break;
    }
    ASSERT_EQ(builder->DetachedColliders().size(), 1u) << "alive at " << now;
  }
  EXPECT_TRUE(builder->DetachedColliders().empty());
  EXPECT_TRUE(box->IsQueuedInPool()) << "its box went back to the pool in that frame";
  EXPECT_FALSE(box->GameObject().ActiveSelf());
  EXPECT_TRUE(builder->GetVoxelMesh()->IsDeleted({1, 0, 0}));
}

TEST_F(VoxelMeshColliderTest, FallingVoxelsExpireAlsoWhenTheirMeshIsGone) {
  VoxelMeshCollider* builder = Structure({2, 1, 1}, {.steps = 1, .lifetime = 0.2f});
  Frames(1);
  std::vector<VoxelCollider*> result;
  builder->DetachVoxels({{0, 0, 0}}, &result, 1.0f, {});
  // Destroys just the mesh component; the builder and its falling box live on, so expiry must work
  // without a mesh to mark the voxel deleted in.
  rig.engine.Destroy(builder->GetVoxelMesh());
  Frames(30);
  EXPECT_TRUE(builder->DetachedColliders().empty());
  EXPECT_TRUE(result[0]->IsQueuedInPool()) << "the box is back in the pool, not left in the world";
}

TEST_F(VoxelMeshColliderTest, ReleaseDetachedColliderIgnoresBoxesItDoesNotHoldAsFalling) {
  VoxelMeshCollider* builder = Structure({3, 1, 1}, {.steps = 1});
  Frames(1);
  // A pool box this builder never took, standing for its voxel 0.
  VoxelCollider& stranger = rig.pool->Pop();
  // The metadata names a real voxel of this structure, so a builder that trusted it without
  // checking its own list of falling boxes would delete voxel 0.
  stranger.Metadata.VoxelPosition = {0, 0, 0};
  builder->ReleaseDetachedCollider(&stranger);
  EXPECT_FALSE(builder->GetVoxelMesh()->IsDeleted({0, 0, 0}));
  // The test popped this box itself, so it must also hand it back.
  rig.pool->Release(&stranger);
  std::vector<VoxelCollider*> result;
  builder->DetachVoxels({{2, 0, 0}}, &result, 1.0f, {});
  builder->ReleaseDetachedCollider(result[0]);
  EXPECT_TRUE(builder->GetVoxelMesh()->IsDeleted({2, 0, 0}));
  builder->ReleaseDetachedCollider(result[0]);  // already ended: nothing more
  EXPECT_TRUE(builder->DetachedColliders().empty());
}

TEST_F(VoxelMeshColliderTest, DestructionReleasesEveryBox) {
  VoxelMeshCollider* builder = Structure({5, 1, 1}, {.steps = 1});
  Frames(1);
  builder->DetachVoxels({{0, 0, 0}, {1, 0, 0}}, nullptr, 1.0f, {});
  // Allocated minus queued is the number of boxes in use outside the pool; attached boxes belong
  // to the box set and do not show up here.
  int outside = rig.pool->AllocatedCount() - rig.pool->QueuedCount();
  EXPECT_EQ(outside, 2) << "the two falling boxes";
  EXPECT_EQ(builder->AttachedBoxes()->BoxCount(), 3);
  rig.engine.Destroy(&builder->GameObject());
  // The frame lets the destruction take effect before the pool and the world are checked.
  rig.engine.RunFrame();
  EXPECT_EQ(rig.pool->AllocatedCount(), rig.pool->QueuedCount());
  EXPECT_TRUE(host::OverlapSphere({0.2f, 0, 0}, 1.0f).empty()) << "no box of the mesh is left in the world";
}

/// A kinematic trigger sphere carrying a VoxelColliderTrigger, out of reach of the structures.
host::SceneObject* TriggerProbe(host::Engine& engine) {
  host::SceneObject* probe = engine.CreateObject("Probe");
  // The structures used with it end at x = 0.85, far from the sphere's near side at 4.7, so
  // contact starts when a test moves the probe.
  probe->GetTransform().SetPosition({5, 0, 0});
  auto* sphere = probe->AddComponent<host::SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(0.3f);
  probe->AddComponent<host::RigidBody>()->SetIsKinematic(true);
  probe->AddComponent<VoxelColliderTrigger>();
  return probe;
}

TEST_F(VoxelMeshColliderTest, TriggerContactMakesTheMeshFinishGeneration) {
  VoxelMeshCollider* builder = Structure({9, 1, 1}, {.steps = 3});
  // The structure's own collider, which the trigger meets.
  auto* hull = builder->GameObject().AddComponent<host::BoxCollider>();
  // Nine voxels of 0.1 span -0.05 to 0.85, which is a length of 0.9 centred at 0.4.
  hull->SetSize({0.9f, 0.1f, 0.1f});
  hull->SetCenter({0.4f, 0, 0});
  host::SceneObject* probe = TriggerProbe(rig.engine);
  Frames(5);
  // Still 1 after five frames: without a request the builder stops after its first step, so the
  // later advance comes from the contact.
  EXPECT_EQ(builder->CurrentGenerationStep(), 1);
  probe->GetTransform().SetPosition({0.4f, 0, 0});
  Frames(6);
  EXPECT_EQ(builder->CurrentGenerationStep(), 3);
  EXPECT_EQ(builder->AttachedCount(), 9);
}

// A structure has no collider of its own: the trigger meets the boxes it has so far, on their own
// object, and those make their builder finish. A box set that no builder owns is passed over.
TEST_F(VoxelMeshColliderTest, TriggerMeetingOnlyTheAttachedBoxesFinishesTheirMesh) {
  VoxelMeshCollider* builder = Structure({9, 1, 1}, {.steps = 3});
  host::SceneObject* loose = rig.engine.CreateObject("Loose boxes");
  auto* strangers = loose->AddComponent<host::BoxSetCollider>();
  strangers->SetBoxSize(Vec3(0.1f));
  // This box spans z from 0.45 to 0.55. The probe, with radius 0.3, can therefore touch it from z
  // = 0.5 without reaching the structure, which ends at z = 0.05, and from z = 0 it touches the
  // structure but not this box.
  strangers->AddBox({0.4f, 0.0f, 0.5f});
  host::SceneObject* probe = TriggerProbe(rig.engine);
  Frames(5);
  ASSERT_EQ(builder->CurrentGenerationStep(), 1);
  probe->GetTransform().SetPosition({0.4f, 0, 0.5f});
  Frames(3);
  EXPECT_EQ(builder->CurrentGenerationStep(), 1) << "only boxes of no builder are in reach";
  // From here the sphere spans x from 0.1 to 0.7 and meets the first step's boxes at 0.3 and 0.6,
  // so a partly generated mesh is enough to set off the rest.
  probe->GetTransform().SetPosition({0.4f, 0, 0});
  Frames(6);
  EXPECT_EQ(builder->CurrentGenerationStep(), 3);
  EXPECT_EQ(builder->AttachedCount(), 9);
}

}  // namespace
}  // namespace crumble
