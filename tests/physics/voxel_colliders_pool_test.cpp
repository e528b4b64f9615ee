// The program-wide box pool: its warm-up, its queue and the two builder chains of its boxes.
#include <gtest/gtest.h>

#include <set>

#include "host/engine.h"
#include "host/physics/physics.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_collider_extensions.h"
#include "support/temp_folder.h"
#include "voxel_physics_fixture.h"

namespace crumble {
namespace {

using physics_test::PoolRig;

TEST(VoxelCollidersPoolWarmUp, FillsTo10000InBatchesAndStops) {
  PoolRig rig;
  VoxelCollidersPool& pool = *rig.pool;
  // The rig has no template, yet Pop still has to deliver a usable box.
  EXPECT_FALSE(pool.HasTemplate());
  EXPECT_EQ(pool.AllocatedCount(), 0);
  // On demand before the warm-up's first step: the warm-up still makes its whole first batch.
  VoxelCollider& early = pool.Pop();
  EXPECT_EQ(pool.AllocatedCount(), 1);
  rig.engine.RunFrame();
  EXPECT_EQ(pool.AllocatedCount(), 1 + 1020);
  rig.engine.RunFrame();
  EXPECT_EQ(pool.AllocatedCount(), 1 + 1040);
  // Put back so that the queued and allocated totals can be compared as equal at the end.
  pool.Release(&early);
  while (pool.AllocatedCount() < 10000) rig.engine.RunFrame();
  // One batch earlier the count stood at 1 + 9,980 = 9,981, still short of the limit, so a full
  // batch of 20 follows and lands on 10,001. The limit is tested between batches, not for each
  // box.
  EXPECT_EQ(pool.AllocatedCount(), 10001) << "the count passes 9,999 by a whole batch";
  rig.engine.RunFrame();
  rig.engine.RunFrame();
  EXPECT_EQ(pool.AllocatedCount(), 10001) << "the warm-up has ended";
  EXPECT_EQ(pool.QueuedCount(), 10001);
  EXPECT_EQ(int(pool.GameObject().Children().size()), 10001);
}

TEST(VoxelCollidersPoolWarmUp, ReachesExactly10000From1020By20s) {
  PoolRig rig;
  rig.engine.RunFrame();
  EXPECT_EQ(rig.pool->AllocatedCount(), 1020);
  // 1,020 + 449 × 20 = 10,000.
  for (int frame = 0; frame < 448; ++frame) rig.engine.RunFrame();
  // 1,020 + 448 × 20 = 9,980, one batch short, which pins the exact frame in which the last batch
  // arrives.
  EXPECT_EQ(rig.pool->AllocatedCount(), 9980);
  rig.engine.RunFrame();
  EXPECT_EQ(rig.pool->AllocatedCount(), 10000);
  rig.engine.RunFrame();
  EXPECT_EQ(rig.pool->AllocatedCount(), 10000) << "the next step ends without making a box";
}

TEST(VoxelCollidersPoolQueue, FirstInFirstOutAndEveryBoxInactiveAndOnce) {
  PoolRig rig;
  VoxelCollidersPool& pool = *rig.pool;
  // No frame has run, so the warm-up has queued nothing and both calls make a new box on demand.
  VoxelCollider& a = pool.Pop();
  VoxelCollider& b = pool.Pop();
  EXPECT_NE(&a, &b);
  VoxelColliderExtensions::AsActive(a);
  VoxelColliderExtensions::AsActive(b);
  // Released in the opposite order to the pops, so the checks below can tell a queue from a stack:
  // a stack would hand back a first.
  pool.Release(&b);
  pool.Release(&a);
  EXPECT_FALSE(a.GameObject().ActiveSelf());
  EXPECT_TRUE(a.IsQueuedInPool());
  EXPECT_EQ(&pool.Pop(), &b) << "the box released longest ago comes back first";
  EXPECT_EQ(&pool.Pop(), &a);

  // A second release of the same box must not queue it twice, or two users would get it.
  VoxelCollider& c = pool.Pop();
  pool.Release(&c);
  int queued = pool.QueuedCount();
  pool.Release(&c);
  EXPECT_EQ(pool.QueuedCount(), queued);
  EXPECT_EQ(&pool.Pop(), &c);
  // The queue is empty again after c left it, so this call makes a new box; a duplicate entry
  // would have returned c a second time.
  EXPECT_NE(&pool.Pop(), &c);

  pool.Release(nullptr);
  VoxelCollider& doomed = pool.Pop();
  rig.engine.Destroy(&doomed.GameObject());
  pool.Release(&doomed);  // its object is being destroyed: ignored
  // The queue held only c when queued was read, so queued is 1. c has been popped since, and
  // neither the null nor the doomed box went in, which leaves 1 - 1 = 0.
  EXPECT_EQ(pool.QueuedCount(), queued - 1);
}

TEST(VoxelCollidersPoolQueue, DestroyedQueuedBoxesAreSkipped) {
  PoolRig rig;
  VoxelCollider& first = rig.pool->Pop();
  VoxelCollider& second = rig.pool->Pop();
  rig.pool->Release(&first);
  rig.pool->Release(&second);
  // The destroyed box was at the front of the queue, so Pop has to pass over its entry to reach
  // second.
  rig.engine.DestroyImmediate(&first.GameObject());
  EXPECT_EQ(&rig.pool->Pop(), &second);

  // One whose destruction is only requested (it goes at the end of the frame) is not handed out.
  VoxelCollider& third = rig.pool->Pop();
  VoxelCollider& fourth = rig.pool->Pop();
  rig.pool->Release(&third);
  rig.pool->Release(&fourth);
  // No frame runs before the next Pop, so third's object still exists with its destruction
  // pending. Pop must test for that as well as for objects already gone.
  rig.engine.Destroy(&third.GameObject());
  EXPECT_EQ(&rig.pool->Pop(), &fourth);
}

TEST(VoxelColliderBuilders, CollisionSizeIsSizeTimesScale) {
  PoolRig rig;
  VoxelCollider& box = rig.pool->Pop();
  box.SetSize(0.25f);
  box.SetScale(2.0f);
  EXPECT_EQ(box.Collider->Size(), Vec3(0.5f));
  // The product is taken again from the size just set, 0.1 × 3 = 0.3, not from the earlier 0.25.
  // The result is not exact in floats, hence the tolerance.
  VoxelColliderExtensions::WithScale(VoxelColliderExtensions::WithSize(box, 0.1f), 3.0f);
  EXPECT_NEAR(box.Collider->Size().x, 0.3f, 1e-6f);
}

TEST(VoxelColliderBuilders, AttachedAndFallingChains) {
  using namespace VoxelColliderExtensions;
  PoolRig rig;
  VoxelColliderMetadata data;
  data.VoxelPosition = Vec3i(1, 2, 3);
  VoxelCollider& attached = rig.pool->Pop();
  // Turned beforehand so that the identity rotation checked below proves the chain resets it.
  attached.GetTransform().SetRotation(glm::angleAxis(1.0f, Vec3(0, 1, 0)));
  // Nested calls run from the inside out: position, data, size, layer, static, and activation
  // last, so the box is switched on only when it is fully set up.
  AsActive(AsStatic(WithLayer(WithSize(WithData(AtPosition(attached, {1, 2, 3}), data), 0.1f), 6)));
  EXPECT_EQ(attached.Metadata.VoxelPosition, Vec3i(1, 2, 3));
  EXPECT_FALSE(attached.IsDetached);
  EXPECT_TRUE(attached.RigidBody->IsKinematic());
  EXPECT_EQ(attached.RigidBody->Interpolation(), host::RigidBodyInterpolation::None);
  EXPECT_EQ(attached.GameObject().Layer(), 6);
  EXPECT_EQ(attached.GetTransform().Rotation(), Quat(1, 0, 0, 0));
  EXPECT_TRUE(attached.RigidBody->FreezeRotationX() && attached.RigidBody->FreezeRotationZ());
  // Only the turn about the vertical axis stays free, so a box can spin but not tip over.
  EXPECT_FALSE(attached.RigidBody->FreezeRotationY());
  // No frame has run since the activation, so this also shows that the box can be found by physics
  // queries at once.
  EXPECT_EQ(host::OverlapSphere({1, 2, 3}, 0.01f, host::LayerBit(6)).size(), 1u);

  // These frames move the clock on, so the EnabledAt check below compares with a time later than
  // the engine's start.
  rig.engine.RunFrame();
  rig.engine.RunFrame();
  VoxelCollider& falling = rig.pool->Pop();
  AsActive(AsDetached(WithScale(WithLayer(WithSize(WithData(AtPosition(falling, {1, 2, 3}), data), 0.1f), 7), 2.0f)));
  EXPECT_TRUE(falling.IsDetached);
  EXPECT_FALSE(falling.RigidBody->IsKinematic());
  EXPECT_EQ(falling.RigidBody->Interpolation(), host::RigidBodyInterpolation::Interpolate);
  EXPECT_EQ(falling.RigidBody->Velocity(), Vec3(0.0f));
  EXPECT_EQ(falling.EnabledAt, rig.engine.GetClock().Time()) << "activation stamps the time";
  // Size 0.1 × scale 2 = 0.2, although WithScale ran after WithSize and WithLayer.
  EXPECT_NEAR(falling.Collider->Size().x, 0.2f, 1e-6f);
}

TEST(VoxelColliderBuilders, AReusedFallingBoxStartsAfreshWhereItsNextChainPutsIt) {
  using namespace VoxelColliderExtensions;
  PoolRig rig;
  // Takes boxes off the queue until `box` comes (the warm-up queues its boxes ahead of it).
  auto popUntil = [&](VoxelCollider& box) {
    // The box must already be released when this is called: Pop makes new boxes once the queue is
    // empty, so the loop would never end otherwise. The boxes taken on the way are not put back.
    VoxelCollider* got = nullptr;
    while (got != &box) got = &rig.pool->Pop();
  };
  auto fall = [&](VoxelCollider& box, Vec3 at) {
    AsActive(AsDetached(WithScale(WithLayer(WithSize(WithData(AtPosition(box, at), {}), 0.1f), 7), 1.0f)));
  };
  VoxelCollider& box = rig.pool->Pop();
  fall(box, {0, 5, 0});
  // The spin is about y, the one axis that is not frozen, so it is a motion the next chain really
  // has to clear.
  box.RigidBody->SetAngularVelocity({0, 3, 0});
  for (int i = 0; i < 20; ++i) rig.engine.RunFrame();
  ASSERT_LT(box.GetTransform().Position().y, 4.6f) << "it fell and gathered speed";
  rig.pool->Release(&box);
  rig.engine.RunFrame();

  // Falling again elsewhere: from rest, not with its old speed.
  popUntil(box);
  fall(box, {-3, 2, 0});
  EXPECT_EQ(box.RigidBody->Velocity(), Vec3(0.0f));
  EXPECT_EQ(box.RigidBody->AngularVelocity(), Vec3(0.0f));
  for (int i = 0; i < 5; ++i) rig.engine.RunFrame();
  // The first fall was at x = 0, so a position left over in the physics body would show up here.
  EXPECT_NEAR(box.GetTransform().Position().x, -3.0f, 1e-4f);
  EXPECT_LT(box.GetTransform().Position().y, 2.0f);
  // The first fall lost over 0.4 in 20 frames, so it ended at roughly 0.04 a frame. Five frames at
  // that speed would lose about 0.2 before any new acceleration, taking the box below 1.8; from
  // rest it stays inside the band.
  EXPECT_GT(box.GetTransform().Position().y, 1.8f);
  // The sphere spans heights 2.5 to 5.5 at x = 0, which covers the start of the first fall. The
  // queued boxes are inactive and do not count as hits.
  EXPECT_TRUE(host::OverlapSphere(Vec3(0, 4, 0), 1.5f).empty()) << "nothing left where it fell before";
  rig.pool->Release(&box);

  // Then attached: still, upright and kinematic where it was put.
  popUntil(box);
  AsActive(AsStatic(WithLayer(WithSize(WithData(AtPosition(box, {3, 1, 0}), {}), 0.1f), 6)));
  // A box still subject to gravity would sink during these frames; a kinematic one keeps its
  // position exactly, so the check below needs no tolerance.
  for (int i = 0; i < 10; ++i) rig.engine.RunFrame();
  EXPECT_EQ(box.GetTransform().Position(), Vec3(3, 1, 0));
  EXPECT_EQ(box.GetTransform().Rotation(), Quat(1, 0, 0, 0));
  EXPECT_EQ(box.RigidBody->Velocity(), Vec3(0.0f));
  EXPECT_EQ(host::OverlapSphere({3, 1, 0}, 0.01f, host::LayerBit(6)).size(), 1u);
}

TEST(VoxelCollidersPoolTemplate, BoxesComeFromTheVoxelColliderTemplate) {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  // Called once the engine exists, because the pool object and its boxes live in that engine's
  // scenes.
  SingletonVoxelCollidersPool::Init();
  VoxelCollidersPool& pool = *SingletonVoxelCollidersPool::Pool();
  EXPECT_EQ(pool.GameObject().Name(), "Voxels colliders pool");
  EXPECT_EQ(pool.GameObject().GetScene(), &engine.SurvivorsScene());
  ASSERT_TRUE(pool.HasTemplate());
  VoxelCollider& box = pool.Pop();
  EXPECT_EQ(box.GameObject().Parent(), &pool.GameObject());
  EXPECT_FALSE(box.GameObject().ActiveSelf());
  ASSERT_TRUE(box.RigidBody);
  ASSERT_TRUE(box.Collider);
  EXPECT_EQ(box.RigidBody.Get(), box.GameObject().GetComponent<host::RigidBody>())
      << "filled from the authored references";
  EXPECT_TRUE(box.RigidBody->IsKinematic());
  EXPECT_TRUE(box.RigidBody->FreezeRotationX() && box.RigidBody->FreezeRotationZ());
}

// Only the first box is built from the template; the others must carry all of its settings.
TEST(VoxelCollidersPoolTemplate, EveryBoxCarriesTheTemplatesSettings) {
  struct Case {
    const char* name;
    // Spliced into the JSON object after its components array, which is why the second case's text
    // opens with a comma.
    const char* extraChild;
  } cases[] = {{"one object: later boxes are made from the first one's settings", ""},
               {"a template with a child: every box is instantiated", R"(, "children": [{"name": "Marker"}])"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the engine and so destroyed after it, which keeps the content folder in
    // place for as long as the engine may read from it.
    testing::TempFolder content;
    content.Write("templates/voxel_collider.json", std::string(R"({"objects": [{
      "name": "Custom Box", "layer": 9, "scale": [1, 2, 1], "components": [
        {"type": "RigidBody", "id": "body", "IsKinematic": true, "Mass": 3, "Drag": 0.5, "AngularDrag": 0.25,
         "UseGravity": false, "Interpolation": "Interpolate", "FreezeRotationY": true},
        {"type": "BoxCollider", "id": "box", "Size": [0.5, 0.5, 0.5], "Center": [0.1, 0, 0]},
        {"type": "VoxelCollider", "Scale": 2, "Size": 0.3, "serializedRigidbody": "#body", "serializedCollider": "#box"}]
      )") + c.extraChild + "}]}");
    host::EngineOptions options;
    options.contentRoot = content.Path();
    host::Engine engine(options);
    SingletonVoxelCollidersPool::Init();
    VoxelCollidersPool& pool = *SingletonVoxelCollidersPool::Pool();
    ASSERT_TRUE(pool.HasTemplate());
    // No frame runs, so each Pop makes its box on demand. The first comes from the template
    // itself, and the next two show whether the way later boxes are made loses any setting.
    for (int i = 0; i < 3; ++i) {
      VoxelCollider& box = pool.Pop();
      SCOPED_TRACE("box " + std::to_string(i));
      const host::SceneObject& object = box.GameObject();
      EXPECT_EQ(object.Name(), "Custom Box");
      EXPECT_EQ(object.Layer(), 9);
      EXPECT_EQ(object.GetTransform().LocalScale(), Vec3(1, 2, 1));
      EXPECT_EQ(object.ChildCount(), c.extraChild[0] ? 1 : 0);
      EXPECT_FALSE(object.ActiveSelf());
      ASSERT_TRUE(box.RigidBody && box.Collider);
      EXPECT_EQ(box.RigidBody.Get(), object.GetComponent<host::RigidBody>());
      EXPECT_EQ(box.Collider.Get(), object.GetComponent<host::BoxCollider>());
      EXPECT_EQ(box.serializedRigidbody.Get(), box.RigidBody.Get());
      const host::RigidBody& body = *box.RigidBody;
      EXPECT_TRUE(body.IsKinematic());
      EXPECT_EQ(body.Mass(), 3.0f);
      EXPECT_EQ(body.Drag(), 0.5f);
      EXPECT_EQ(body.AngularDrag(), 0.25f);
      EXPECT_FALSE(body.UseGravity());
      EXPECT_EQ(body.Interpolation(), host::RigidBodyInterpolation::Interpolate);
      // The template sets only the Y freeze; X and Z are expected to be frozen on top of what it
      // says.
      EXPECT_TRUE(body.FreezeRotationX() && body.FreezeRotationY() && body.FreezeRotationZ());
      // The collider keeps its authored 0.5 and not Size × Scale = 0.3 × 2 = 0.6: the product is
      // applied when a size or scale is set, not when the box is made.
      EXPECT_EQ(box.Collider->Size(), Vec3(0.5f));
      EXPECT_EQ(box.Collider->Center(), Vec3(0.1f, 0, 0));
      EXPECT_EQ(box.Scale, 2.0f);
      EXPECT_EQ(box.Size, 0.3f);
      // A box in use changes; the boxes made after it do not take its changes.
      VoxelColliderExtensions::WithSize(VoxelColliderExtensions::AsDetached(box), 0.9f);
    }
  }
}

TEST(VoxelCollidersPoolTemplate, ThePoolGoesWithItsEngine) {
  {
    PoolRig rig;
    EXPECT_NE(SingletonVoxelCollidersPool::Pool(), nullptr);
  }
  // The pool pointer is program-wide while each test builds its own engine, so it has to read null
  // once its engine is gone rather than point at a destroyed pool.
  EXPECT_EQ(SingletonVoxelCollidersPool::Pool(), nullptr);
}

}  // namespace
}  // namespace crumble
