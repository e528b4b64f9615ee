// The Bullet world wrapper on its own: objects, steps, triggers and queries, without scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "host/physics/layer_matrix.h"
#include "host/physics/physics_world.h"
#include "host/physics/shape_overlap.h"

namespace crumble::host {
namespace {

constexpr float Step = 0.02f;

std::unique_ptr<PhysicsObject> BoxObject(Vec3 position, Vec3 size, Motion motion, int layer = 0) {
  auto o = std::make_unique<PhysicsObject>();
  ShapeDesc shape;
  shape.size = size;
  o->SetShape(shape);
  o->SetMotion(motion);
  o->SetLayer(layer);
  o->SetPose(position, Quat(1, 0, 0, 0));
  return o;
}

std::unique_ptr<PhysicsObject> SphereObject(Vec3 position, float radius, Motion motion) {
  auto o = std::make_unique<PhysicsObject>();
  ShapeDesc shape;
  shape.kind = ShapeKind::Sphere;
  shape.radius = radius;
  o->SetShape(shape);
  o->SetMotion(motion);
  o->SetPose(position, Quat(1, 0, 0, 0));
  return o;
}

void RunSteps(PhysicsWorld& world, int steps) {
  for (int i = 0; i < steps; ++i) world.Step(Step);
}

// --- Queries -----------------------------------------------------------------------------------

class PhysicsWorldGrid : public ::testing::Test {
 protected:
  // A 10 × 10 × 10 block of 0.1 m fixed boxes, checkerboarded over layers 6 and 7.
  void SetUp() override {
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 10; ++y)
        for (int z = 0; z < 10; ++z) {
          int layer = (x + y + z) % 2 == 0 ? 6 : 7;
          boxes.push_back(BoxObject(Vec3(x, y, z) * 0.1f, Vec3(0.1f), Motion::Fixed, layer));
          world.Add(*boxes.back());
        }
  }
  std::vector<PhysicsObject*> BruteForceSphere(Vec3 c, float r, LayerMask mask) {
    std::vector<PhysicsObject*> hits;
    for (auto& b : boxes)
      if ((LayerBit(b->Layer()) & mask) &&
          PointBoxDistanceSquared(c, MakeBox(b->Position(), Vec3(0.05f), Quat(1, 0, 0, 0))) <= r * r)
        hits.push_back(b.get());
    std::sort(hits.begin(), hits.end());
    return hits;
  }
  PhysicsWorld world;
  std::vector<std::unique_ptr<PhysicsObject>> boxes;
};

TEST_F(PhysicsWorldGrid, OverlapSphereFindsExactlyTheTouchedBoxesOnTheMask) {
  struct Case {
    Vec3 center;
    float radius;
    LayerMask mask;
  };
  const Case cases[] = {
      // Centres off the grid's planes, so that no box merely touches the sphere.
      {{0.43f, 0.47f, 0.44f}, 0.5f, AllLayers},
      {{0.43f, 0.47f, 0.44f}, 0.5f, LayerBit(6)},
      {{0.01f, 0.02f, 0.03f}, 0.26f, LayerBit(7)},
      {{-0.3f, 0.5f, 0.5f}, 0.2f, AllLayers},   // outside the block: nothing
      {{0.5f, 0.5f, 0.5f}, 0.5f, LayerBit(3)},  // no box on layer 3
  };
  for (const Case& c : cases) {
    std::vector<PhysicsObject*> hits;
    world.OverlapSphere(c.center, c.radius, c.mask, hits);
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, BruteForceSphere(c.center, c.radius, c.mask));
  }
  std::vector<PhysicsObject*> hits;
  EXPECT_GT(world.OverlapSphere({0.45f, 0.45f, 0.45f}, 0.5f, AllLayers, hits), 100);
}

TEST_F(PhysicsWorldGrid, BufferQueriesStopWhenFull) {
  std::vector<PhysicsObject*> all;
  int total = world.OverlapSphere({0.45f, 0.45f, 0.45f}, 0.3f, AllLayers, all);
  std::vector<PhysicsObject*> buffer(5, nullptr);
  EXPECT_EQ(world.OverlapSphere({0.45f, 0.45f, 0.45f}, 0.3f, AllLayers, std::span(buffer)), 5);
  EXPECT_GT(total, 5);
  for (PhysicsObject* o : buffer) EXPECT_NE(std::find(all.begin(), all.end(), o), all.end());
  std::vector<PhysicsObject*> big(2000, nullptr);
  EXPECT_EQ(world.OverlapSphere({0.45f, 0.45f, 0.45f}, 0.3f, AllLayers, std::span(big)), total);
}

TEST_F(PhysicsWorldGrid, OverlapBoxIsOriented) {
  std::vector<PhysicsObject*> buffer(2000, nullptr);
  // A long thin box along the block's diagonal in the plane y = 0.5: turned 45°, it touches the
  // boxes along the diagonal, far fewer than its axis-aligned bounds hold.
  Quat turned = glm::angleAxis(glm::radians(-45.0f), Vec3(0, 1, 0));
  int hits = world.OverlapBox({0.45f, 0.5f, 0.45f}, {0.7f, 0.01f, 0.01f}, turned, AllLayers, std::span(buffer));
  EXPECT_GT(hits, 0);
  EXPECT_LT(hits, 60);
  for (int i = 0; i < hits; ++i) {
    Vec3 p = buffer[size_t(i)]->Position();
    EXPECT_NEAR(p.x, p.z, 0.11f) << "box off the diagonal";
  }
  int straight =
      world.OverlapBox({0.45f, 0.5f, 0.45f}, {0.7f, 0.01f, 0.01f}, Quat(1, 0, 0, 0), AllLayers, std::span(buffer));
  EXPECT_EQ(straight, 20);  // the rows z = 0.4 and z = 0.5 of the layer y = 0.5
}

TEST_F(PhysicsWorldGrid, RemovedAndRelayeredBoxesAreFoundAccordingly) {
  std::vector<PhysicsObject*> hits;
  PhysicsObject& corner = *boxes[0];  // at the origin, layer 6
  world.OverlapSphere({-0.1f, 0, 0}, 0.06f, AllLayers, hits);
  ASSERT_EQ(hits.size(), 1u);
  corner.SetLayer(3);
  EXPECT_EQ(world.OverlapSphere({-0.1f, 0, 0}, 0.06f, LayerBit(6), hits), 0);
  EXPECT_EQ(world.OverlapSphere({-0.1f, 0, 0}, 0.06f, LayerBit(3), hits), 1);
  world.Remove(corner);
  EXPECT_EQ(world.OverlapSphere({-0.1f, 0, 0}, 0.06f, AllLayers, hits), 0);
  EXPECT_EQ(world.FixedCount(), 999);
  corner.SetPose({-0.1f, 0, 0}, Quat(1, 0, 0, 0));
  world.Add(corner);
  EXPECT_EQ(world.OverlapSphere({-0.2f, 0, 0}, 0.06f, AllLayers, hits), 1);
}

// --- Simulation --------------------------------------------------------------------------------

TEST(PhysicsWorldSimulation, PieceFallsRestsSleepsAndFallsAgainWhenItsSupportGoes) {
  PhysicsWorld world;
  world.SetRestSteps(0);  // Bullet's own sleeping
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto support = BoxObject({0, 0.05f, 0}, Vec3(0.1f), Motion::Fixed);
  auto piece = BoxObject({0, 1.0f, 0}, Vec3(0.1f), Motion::Simulated);
  world.Add(*ground);
  world.Add(*support);
  world.Add(*piece);
  RunSteps(world, 250);  // 5 s: falls, settles, and sleeps after Bullet's 2 s of rest
  EXPECT_NEAR(piece->Position().y, 0.15f, 0.01f);
  EXPECT_TRUE(piece->IsSleeping());
  EXPECT_EQ(world.SleepingCount(), 1);

  world.Remove(*support);  // its removal wakes the piece
  EXPECT_FALSE(piece->IsSleeping());
  RunSteps(world, 100);
  EXPECT_NEAR(piece->Position().y, 0.05f, 0.01f);
  EXPECT_EQ(world.PairCount(), 1);  // piece and ground only: fixed objects never pair
}

TEST(PhysicsWorldSimulation, SlidingUprightBoxStopsWithoutSpinningAndSleeps) {
  // Boxes frozen about x and z (as the voxel pieces are) used to pick up spin from friction and
  // slide on for seconds, keeping every piece they touched awake.
  PhysicsWorld world;
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto piece = BoxObject({0, 0.05f, 0}, Vec3(0.1f), Motion::Simulated);
  piece->SetFreezeRotation(true, false, true);
  world.Add(*ground);
  world.Add(*piece);
  piece->SetVelocity({0.5f, 0, 0});
  RunSteps(world, 25);
  EXPECT_LT(glm::length(piece->Velocity()), 0.01f);
  EXPECT_LT(std::fabs(piece->AngularVelocity().y), 0.05f);
  RunSteps(world, 75);
  EXPECT_TRUE(piece->IsSleeping());
}

TEST(PhysicsWorldSimulation, AHeapOfPiecesOnVoxelBoxesFallsAsleep) {
  // Pieces dropped from 1.5 m onto a block of voxel boxes and the ground, close enough to land on
  // each other: once settled, every one of them sleeps.
  PhysicsWorld world;
  std::vector<std::unique_ptr<PhysicsObject>> objects;
  objects.push_back(BoxObject({0, -0.5f, 0}, {20, 1, 20}, Motion::Fixed));
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 10; ++z)
        objects.push_back(BoxObject(Vec3(x - 5, y + 0.5f, z - 5) * 0.1f, Vec3(0.1f), Motion::Fixed));
  for (int i = 0; i < 150; ++i) {
    Vec3 at((i % 10 - 5) * 0.12f, 1.5f + (i < 100 ? 0.0f : 0.2f), ((i / 10) % 10 - 5) * 0.12f);
    objects.push_back(BoxObject(at, Vec3(0.1f), Motion::Simulated));
    objects.back()->SetFreezeRotation(true, false, true);
    objects.back()->SetVelocity({0.3f * float(i % 3 - 1), 0, 0.2f * float(i % 5 - 2)});
  }
  for (auto& o : objects) world.Add(*o);
  RunSteps(world, 300);
  EXPECT_EQ(world.SleepingCount(), 150);
  for (const PhysicsObject* o : world.SimulatedObjects()) EXPECT_GT(o->Position().y, 0.0f) << "nothing sank through";
}

TEST(PhysicsWorldSimulation, PiecesStartInTurnsHeldStillAndCountedOnceWhileTheyWait) {
  PhysicsWorld world;
  world.SetActivationsPerStep(2);
  world.SetGravity({0, 0, 0});
  std::vector<std::unique_ptr<PhysicsObject>> pieces;
  for (int i = 0; i < 5; ++i) {
    pieces.push_back(BoxObject({float(i), 1, 0}, Vec3(0.1f), Motion::Simulated));
    pieces.back()->SetVelocity({0, 1, 0});
    world.Add(*pieces.back());
  }
  EXPECT_EQ(world.SimulatedCount(), 2);  // the first two start at once, the others wait in order
  EXPECT_EQ(world.WaitingCount(), 3);
  // A waiting piece that leaves and comes back waits again, at the back, counted once.
  world.Remove(*pieces[2]);
  world.Add(*pieces[2]);
  EXPECT_EQ(world.WaitingCount(), 3);
  EXPECT_EQ(world.ObjectCount(), 5);
  world.Step(Step);  // the two started this step were its turn
  EXPECT_EQ(world.SimulatedCount(), 2);
  world.Step(Step);  // starts the next two in line (3 and 4) before the step
  EXPECT_EQ(world.SimulatedCount(), 4);
  EXPECT_EQ(world.WaitingCount(), 1);
  EXPECT_FLOAT_EQ(pieces[2]->Position().y, 1.0f) << "a waiting piece stands still";
  EXPECT_FLOAT_EQ(pieces[2]->Velocity().y, 1.0f) << "and keeps the velocity it was given";
  EXPECT_GT(pieces[3]->Position().y, 1.0f);
  world.Remove(*pieces[2]);  // leaves while it waits: nothing is left waiting
  EXPECT_EQ(world.WaitingCount(), 0);
  EXPECT_EQ(world.ObjectCount(), 4);
  world.Step(Step);
  EXPECT_EQ(world.SimulatedCount(), 4);
}

TEST(PhysicsWorldSimulation, FastSmallPieceDoesNotTunnelThroughAThinWall) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  auto wall = BoxObject({1, 0, 0}, {0.1f, 2, 2}, Motion::Fixed);
  auto piece = BoxObject({0, 0, 0}, Vec3(0.1f), Motion::Simulated);
  world.Add(*wall);
  world.Add(*piece);
  piece->SetVelocity({60, 0, 0});  // 1.2 m per step, twelve times its size
  RunSteps(world, 10);
  EXPECT_LT(piece->Position().x, 1.0f);
}

TEST(PhysicsWorldSimulation, ForceModes) {
  struct Case {
    ForceMode mode;
    Vec3 push;
    float mass;
    float expectedVelocity;
  };
  const Case cases[] = {
      {ForceMode::Force, {100, 0, 0}, 2, 100.0f / 2 * Step},
      {ForceMode::Acceleration, {100, 0, 0}, 2, 100.0f * Step},
      {ForceMode::Impulse, {3, 0, 0}, 2, 1.5f},
      {ForceMode::VelocityChange, {3, 0, 0}, 2, 3.0f},
  };
  for (const Case& c : cases) {
    PhysicsWorld world;
    world.SetGravity({0, 0, 0});
    auto body = BoxObject({0, 0, 0}, Vec3(0.1f), Motion::Simulated);
    body->SetMass(c.mass);
    body->SetDamping(0, 0);
    world.Add(*body);
    body->AddForce(c.push, c.mode);
    world.Step(Step);
    EXPECT_NEAR(body->Velocity().x, c.expectedVelocity, 1e-3f) << int(c.mode);
    world.Step(Step);  // a force lasts one step
    EXPECT_NEAR(body->Velocity().x, c.expectedVelocity, 1e-3f) << int(c.mode);
  }
}

TEST(PhysicsWorldSimulation, ExplosionFallsOffLinearlyToNothingAtTheRadius) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  struct Case {
    Vec3 position;
    float upwards;
    Vec3 expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0, {5, 0, 0}},  // half way to the radius: half the push
      {{0, 0, -1.5f}, 0, {0, 0, -2.5f}},
      {{2, 0, 0}, 0, {0, 0, 0}},  // at the radius: nothing
      {{3, 0, 0}, 0, {0, 0, 0}},
      {{1, 0, 0}, 1, {5 / std::sqrt(2.0f), 5 / std::sqrt(2.0f), 0}},  // lifted by the upward bias
  };
  for (const Case& c : cases) {
    auto body = BoxObject(c.position, Vec3(0.1f), Motion::Simulated);
    world.Add(*body);
    body->AddExplosionForce(10, {0, 0, 0}, 2, c.upwards, ForceMode::VelocityChange);
    EXPECT_NEAR(glm::length(body->Velocity() - c.expected), 0.0f, 1e-4f) << c.position.x << " " << c.position.z;
    world.Remove(*body);
  }
}

TEST(PhysicsWorldSimulation, FrozenAxesKeepNoSpinAndInterpolationBlendsSteps) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  auto body = BoxObject({0, 0, 0}, Vec3(0.1f), Motion::Simulated);
  body->SetFreezeRotation(true, false, true);
  world.Add(*body);
  body->SetAngularVelocity({5, 7, 9});
  EXPECT_EQ(body->AngularVelocity(), Vec3(0, 7, 0));
  body->SetVelocity({1, 0, 0});
  world.Step(Step);
  Vec3 p;
  Quat q;
  body->InterpolatedPose(0.0f, p, q);
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  body->InterpolatedPose(0.5f, p, q);
  EXPECT_NEAR(p.x, 0.01f, 1e-4f);
  body->InterpolatedPose(1.0f, p, q);
  EXPECT_NEAR(p.x, 0.02f, 1e-4f);
  Vec3 euler = glm::eulerAngles(body->Rotation());
  EXPECT_NEAR(euler.x, 0.0f, 1e-5f);
  EXPECT_NEAR(euler.z, 0.0f, 1e-5f);
}

TEST(PhysicsWorldSimulation, CollisionDetectionOffLetsABodyFallThrough) {
  PhysicsWorld world;
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto piece = BoxObject({0, 0.2f, 0}, Vec3(0.1f), Motion::Simulated);
  piece->SetDetectCollisions(false);
  world.Add(*ground);
  world.Add(*piece);
  RunSteps(world, 50);
  EXPECT_LT(piece->Position().y, -1.0f);
}

TEST(PhysicsWorldSimulation, LayersThatDoNotCollidePassThrough) {
  LayerMatrix layers;
  layers.SetCollides(7, 0, false);
  PhysicsWorld world(layers);
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed, 0);
  auto through = BoxObject({0, 0.2f, 0}, Vec3(0.1f), Motion::Simulated, 7);
  auto stopped = BoxObject({1, 0.2f, 0}, Vec3(0.1f), Motion::Simulated, 6);
  world.Add(*ground);
  world.Add(*through);
  world.Add(*stopped);
  RunSteps(world, 50);
  EXPECT_LT(through->Position().y, -1.0f);
  EXPECT_NEAR(stopped->Position().y, 0.05f, 0.01f);
}

// --- Coming to rest ----------------------------------------------------------------------------

// Voxel pieces of 0.1 m, upright as the game's are.
std::unique_ptr<PhysicsObject> Piece(Vec3 position) {
  auto o = BoxObject(position, Vec3(0.1f), Motion::Simulated);
  o->SetFreezeRotation(true, false, true);
  return o;
}

TEST(PhysicsWorldResting, APackedHeapRestsWithinStepsAndNothingLeavesItUpwards) {
  // Pieces knocked loose packed face to face on a block of voxel boxes: each rests on its own, in
  // a few steps, where it was (a heap like it used to push itself apart and stay awake for seconds).
  PhysicsWorld world;
  std::vector<std::unique_ptr<PhysicsObject>> fixed, pieces;
  fixed.push_back(BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed));
  for (int x = 0; x < 8; ++x)
    for (int z = 0; z < 8; ++z) fixed.push_back(BoxObject(Vec3(x, 0.5f, z) * 0.1f, Vec3(0.1f), Motion::Fixed));
  for (int x = 0; x < 6; ++x)
    for (int y = 1; y < 5; ++y)
      for (int z = 0; z < 6; ++z) pieces.push_back(Piece(Vec3(x + 1, y + 0.5f, z + 1) * 0.1f));
  for (auto& o : fixed) world.Add(*o);
  for (auto& o : pieces) world.Add(*o);
  std::vector<Vec3> start;
  start.reserve(pieces.size());
  for (auto& o : pieces) start.push_back(o->Position());
  RunSteps(world, 3 * world.RestSteps() + 2);
  EXPECT_EQ(world.RestingCount(), int(pieces.size()));
  EXPECT_EQ(world.SleepingCount(), int(pieces.size()));
  EXPECT_EQ(world.PairCount(), 0) << "at rest, the heap has no pairs left to solve";
  for (size_t i = 0; i < pieces.size(); ++i)
    EXPECT_LT(glm::length(pieces[i]->Position() - start[i]), 0.003f) << "piece " << i;
}

TEST(PhysicsWorldResting, InABigMomentPiecesThatStartStandingOnASupportRestAfterTheirFirstStep) {
  // More pieces than start in one step: one starts a step, in turn. Those that start from standing
  // still on the ground rest after their first step; one that starts in the air and one pushed
  // while it waited do not.
  PhysicsWorld world;
  world.SetActivationsPerStep(1);
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto first = Piece({0, 0.05f, 0});
  auto waited = Piece({1, 0.05f, 0});
  auto inTheAir = Piece({2, 0.5f, 0});
  auto pushed = Piece({3, 0.05f, 0});
  world.Add(*ground);
  for (PhysicsObject* o : {first.get(), waited.get(), inTheAir.get(), pushed.get()}) world.Add(*o);
  ASSERT_EQ(world.WaitingCount(), 3);
  pushed->SetVelocity({0.5f, 0, 0});

  world.Step(Step);
  EXPECT_TRUE(first->IsSleeping()) << "others wait: it rests after its first step";
  world.Step(Step);
  EXPECT_TRUE(waited->IsSleeping()) << "it rests after its first step";
  world.Step(Step);
  EXPECT_FALSE(inTheAir->IsSleeping()) << "it falls";
  world.Step(Step);
  EXPECT_FALSE(pushed->IsSleeping()) << "it slides";
  EXPECT_GT(pushed->Position().x, 3.005f);
  RunSteps(world, 40);
  EXPECT_EQ(world.RestingCount(), 4);
  EXPECT_NEAR(inTheAir->Position().y, 0.05f, 0.005f) << "it landed before it rested";
  EXPECT_NEAR(waited->Position().x, 1.0f, 1e-4f);

  // With nobody waiting, a piece is still for RestSteps() steps first.
  auto alone = Piece({4, 0.05f, 0});
  world.Add(*alone);
  for (int i = 1; i < world.RestSteps(); ++i) {
    world.Step(Step);
    EXPECT_FALSE(alone->IsSleeping()) << "step " << i;
  }
  world.Step(Step);
  EXPECT_TRUE(alone->IsSleeping());
}

TEST(PhysicsWorldResting, ARestingPieceWakesWhenPushedOrWhenItsSupportGoes) {
  PhysicsWorld world;
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto support = BoxObject({0, 0.05f, 0}, Vec3(0.1f), Motion::Fixed);
  auto piece = Piece({0, 0.15f, 0});
  world.Add(*ground);
  world.Add(*support);
  world.Add(*piece);
  RunSteps(world, 10);
  ASSERT_EQ(world.RestingCount(), 1);
  EXPECT_TRUE(piece->IsSleeping());
  EXPECT_EQ(world.ObjectCount(), 3);

  piece->SetVelocity({0, 1.0f, 0});  // a push wakes it, with the velocity given
  EXPECT_FALSE(piece->IsSleeping());
  world.Step(Step);
  EXPECT_EQ(world.RestingCount(), 0);
  EXPECT_GT(piece->Position().y, 0.16f);
  RunSteps(world, 40);
  EXPECT_NEAR(piece->Position().y, 0.15f, 0.005f);
  ASSERT_EQ(world.RestingCount(), 1) << "back on its support, it rests again";

  world.Remove(*support);  // what it rested on goes: it falls to the ground
  RunSteps(world, 40);
  EXPECT_NEAR(piece->Position().y, 0.05f, 0.005f);
  EXPECT_EQ(world.RestingCount(), 1);
  world.Remove(*piece);
  EXPECT_EQ(world.RestingCount(), 0);
  EXPECT_EQ(world.SimulatedCount(), 0);
  EXPECT_EQ(world.ObjectCount(), 1);
}

TEST(PhysicsWorldResting, WhatRestsOnAPieceFallsWhenThePieceIsKnockedAway) {
  PhysicsWorld world;
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto bottom = Piece({0, 0.05f, 0});
  auto top = Piece({0, 0.15f, 0});
  world.Add(*ground);
  world.Add(*bottom);
  world.Add(*top);
  RunSteps(world, 10);
  ASSERT_EQ(world.RestingCount(), 2);
  bottom->SetVelocity({1.5f, 0, 0});
  RunSteps(world, 60);
  EXPECT_GT(bottom->Position().x, 0.1f);
  EXPECT_NEAR(top->Position().y, 0.05f, 0.01f) << "the top piece fell to the ground";
  EXPECT_EQ(world.RestingCount(), 2);
}

TEST(PhysicsWorldResting, ThrownAndFallingPiecesDoNotRestInTheAir) {
  // At the top of its flight a piece is slow for less than a step; with gravity it never rests
  // there, and it lands instead of hanging.
  PhysicsWorld world;
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto thrown = Piece({0, 0.05f, 0});
  auto dropped = Piece({1, 2.0f, 0});
  world.Add(*ground);
  world.Add(*thrown);
  world.Add(*dropped);
  thrown->SetVelocity({0, 2.0f, 0});
  float highest = 0;
  for (int i = 0; i < 60; ++i) {
    world.Step(Step);
    highest = std::max(highest, thrown->Position().y);
    if (thrown->Position().y > 0.1f) {
      EXPECT_FALSE(thrown->IsSleeping()) << "step " << i;
    }
  }
  EXPECT_GT(highest, 0.2f);
  EXPECT_NEAR(thrown->Position().y, 0.05f, 0.005f);
  EXPECT_NEAR(dropped->Position().y, 0.05f, 0.005f);
  EXPECT_EQ(world.RestingCount(), 2);
}

TEST(PhysicsWorldResting, ABodyOnceSimulatedHoldsWhatLandsOnItAfterItIsFixed) {
  // Bullet keeps the island a body was last in after it leaves the simulation, and files a contact
  // under the island of its first body: contacts with the fixed body went to an island that no
  // longer existed, were never solved, and the pieces fell through it.
  PhysicsWorld world;
  world.SetRestSteps(0);
  auto ground = BoxObject({0, -0.5f, 0}, {20, 1, 20}, Motion::Fixed);
  world.Add(*ground);
  std::vector<std::unique_ptr<PhysicsObject>> movers;
  for (int i = 0; i < 6; ++i) {
    movers.push_back(BoxObject(Vec3(float(i) - 3.0f, 0.5f, 2.0f), Vec3(0.5f), Motion::Simulated));
    world.Add(*movers.back());
  }
  RunSteps(world, 5);
  for (auto& m : movers) m->SetMotion(Motion::Fixed);
  // Pieces on the last two only: the islands those bodies had (the last of six) no longer exist.
  std::vector<std::unique_ptr<PhysicsObject>> pieces;
  for (size_t i = 4; i < movers.size(); ++i) {
    pieces.push_back(Piece(movers[i]->Position() + Vec3(0, 0.5f, 0)));
    world.Add(*pieces.back());
  }
  RunSteps(world, 40);
  for (size_t i = 0; i < pieces.size(); ++i)
    EXPECT_GT(pieces[i]->Position().y, movers[i + 4]->Position().y + 0.29f) << "piece " << i << " sank into its body";
}

// --- Triggers ----------------------------------------------------------------------------------

TEST(PhysicsWorldTriggers, ContactBeginsOnceAndAgainAfterLeaving) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  int bodyKey = 0;
  auto trigger = SphereObject({0, 0, 0}, 0.5f, Motion::Fixed);
  trigger->SetTrigger(true);
  world.Add(*trigger);
  auto mover = BoxObject({2, 0, 0}, Vec3(0.1f), Motion::Simulated);
  mover->SetOwners(nullptr, &bodyKey);
  world.Add(*mover);

  world.Step(Step);
  EXPECT_TRUE(world.BegunTriggerContacts().empty());
  mover->SetPose({0.5f, 0, 0}, Quat(1, 0, 0, 0));
  world.Step(Step);
  ASSERT_EQ(world.BegunTriggerContacts().size(), 1u);
  EXPECT_EQ(world.BegunTriggerContacts()[0].trigger, trigger.get());
  EXPECT_EQ(world.BegunTriggerContacts()[0].other, mover.get());
  world.Step(Step);
  EXPECT_TRUE(world.BegunTriggerContacts().empty()) << "still touching: no new contact";
  mover->SetPose({2, 0, 0}, Quat(1, 0, 0, 0));
  world.Step(Step);
  mover->SetPose({0, 0.3f, 0}, Quat(1, 0, 0, 0));
  world.Step(Step);
  EXPECT_EQ(world.BegunTriggerContacts().size(), 1u);
}

// A trigger holds nothing up: a body's sensor sweeping over resting pieces every step leaves them
// at rest, and still finds them.
TEST(PhysicsWorldTriggers, AMovingTriggerWakesNothingAndStillSeesWhatRests) {
  PhysicsWorld world;
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  world.Add(*ground);
  std::vector<std::unique_ptr<PhysicsObject>> pieces;
  for (int i = 0; i < 5; ++i) {
    pieces.push_back(BoxObject({0.3f * float(i), 0.05f, 0}, Vec3(0.1f), Motion::Simulated));
    world.Add(*pieces.back());
  }
  RunSteps(world, 150);
  for (auto& p : pieces) ASSERT_TRUE(p->IsSleeping());
  int bodyKey = 0;
  auto sensor = SphereObject({-2, 0, 0}, 0.5f, Motion::Fixed);
  sensor->SetTrigger(true);
  sensor->SetOwners(nullptr, &bodyKey);
  world.Add(*sensor);
  size_t begun = 0;
  for (int step = 0; step < 40; ++step) {
    sensor->SetPose({-1.0f + 0.08f * float(step), 0.55f, 0}, Quat(1, 0, 0, 0));  // over the pieces, off the ground
    world.Step(Step);
    begun += world.BegunTriggerContacts().size();
    for (auto& p : pieces) EXPECT_TRUE(p->IsSleeping()) << "step " << step;
  }
  EXPECT_EQ(begun, pieces.size()) << "each piece entered the sensor once";
}

TEST(PhysicsWorldTriggers, PairsThatNeverCount) {
  int keyA = 0, keyB = 0;
  struct Case {
    const char* what;
    const void* triggerKey;
    const void* otherKey;
    int otherLayer;
    bool detect;
    bool contact;
  };
  const Case cases[] = {
      {"neither has a body", nullptr, nullptr, 0, true, false},
      {"both on the same body", &keyA, &keyA, 0, true, false},
      {"layers that do not collide", &keyA, &keyB, 5, true, false},
      {"collision detection off", &keyA, &keyB, 0, false, false},
      {"the trigger's body and a static collider", &keyA, nullptr, 0, true, true},
  };
  LayerMatrix layers;
  layers.SetCollides(0, 5, false);
  for (const Case& c : cases) {
    PhysicsWorld world(layers);
    auto trigger = SphereObject({0, 0, 0}, 0.5f, Motion::Fixed);
    trigger->SetTrigger(true);
    trigger->SetOwners(nullptr, c.triggerKey);
    auto other = BoxObject({0.3f, 0, 0}, Vec3(0.1f), Motion::Fixed, c.otherLayer);
    other->SetOwners(nullptr, c.otherKey);
    other->SetDetectCollisions(c.detect);
    world.Add(*trigger);
    world.Add(*other);
    world.Step(Step);
    EXPECT_EQ(world.BegunTriggerContacts().size(), c.contact ? 1u : 0u) << c.what;
  }
}

TEST(PhysicsWorldTriggers, RemovedObjectsLeaveTheContacts) {
  PhysicsWorld world;
  int key = 0;
  auto trigger = SphereObject({0, 0, 0}, 0.5f, Motion::Fixed);
  trigger->SetTrigger(true);
  trigger->SetOwners(nullptr, &key);
  auto other = BoxObject({0.3f, 0, 0}, Vec3(0.1f), Motion::Fixed);
  world.Add(*trigger);
  world.Add(*other);
  world.Step(Step);
  ASSERT_EQ(world.BegunTriggerContacts().size(), 1u);
  other.reset();  // leaves the world on destruction
  EXPECT_TRUE(world.BegunTriggerContacts().empty());
  world.Step(Step);
  EXPECT_TRUE(world.BegunTriggerContacts().empty());
}

}  // namespace
}  // namespace crumble::host
