// A set of boxes as one fixed physics object: each box must be found, collided with, swept against
// and woken around exactly as a separate fixed box would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "host/physics/box_set.h"
#include "host/physics/bullet_convert.h"
#include "host/physics/physics_world.h"

namespace crumble::host {
namespace {

constexpr float Step = 0.02f;
const Quat Upright(1, 0, 0, 0);

std::unique_ptr<PhysicsObject> BoxObject(Vec3 position, Vec3 size, Motion motion, int layer = 0) {
  auto o = std::make_unique<PhysicsObject>();
  ShapeDesc shape;
  shape.size = size;
  o->SetShape(shape);
  o->SetMotion(motion);
  o->SetLayer(layer);
  o->SetPose(position, Upright);
  return o;
}

std::unique_ptr<PhysicsObject> BoxSetObject(float edge, int layer = 0) {
  auto o = std::make_unique<PhysicsObject>();
  o->MakeBoxSet(Vec3(edge));
  o->SetLayer(layer);
  return o;
}

void RunSteps(PhysicsWorld& world, int steps) {
  for (int i = 0; i < steps; ++i) world.Step(Step);
}

std::vector<int> Touching(const BoxSet& set, Vec3 lo, Vec3 hi) {
  std::vector<int> boxes;
  set.ForEachTouching(lo, hi, [&](int box, Vec3) { boxes.push_back(box); });
  return boxes;
}

// The set on its own, against a plain list of boxes: random adds and removals on a voxel grid
// (with several boxes on one centre and some away from the rest), each query finding exactly the live boxes
// it touches, once each, and a removal taking a box out of the order without moving the others.
TEST(BoxSet, RandomAddsAndRemovalsMatchAPlainListAndKeepTheOrder) {
  const Vec3 half(0.05f);
  BoxSet set(half);
  std::vector<std::pair<int, Vec3>> live;  // the model, in the order the boxes came in
  std::mt19937 rng(7);
  auto centreAt = [&] {
    if (rng() % 50 == 0) return Vec3(6.0f, -2.0f, 5.0f);  // away from the rest, one centre
    return Vec3(float(int(rng() % 24) - 4), float(rng() % 12), float(int(rng() % 24) - 12)) * 0.1f;
  };
  for (int round = 0; round < 2000; ++round) {
    if (live.empty() || rng() % 3 != 0) {
      Vec3 c = centreAt();
      int box = set.Add(c);
      ASSERT_EQ(box, set.IndexCount() - 1) << "a fresh index every time";
      live.emplace_back(box, c);
    } else {
      size_t pick = rng() % live.size();
      int box = live[pick].first;
      Vec3 lo = set.BoundsMin(), hi = set.BoundsMax();
      std::vector<int> before = Touching(set, lo, hi);
      ASSERT_TRUE(set.Remove(box));
      ASSERT_FALSE(set.Remove(box)) << "removed once";
      EXPECT_FALSE(set.Contains(box));
      live.erase(live.begin() + std::ptrdiff_t(pick));
      std::vector<int> after = Touching(set, lo, hi);
      before.erase(std::find(before.begin(), before.end(), box));
      ASSERT_EQ(after, before) << "the others keep their order";
    }
    ASSERT_EQ(set.Count(), int(live.size()));
    if (round % 97 != 0) continue;
    Vec3 a = centreAt(), b = centreAt();
    Vec3 lo = glm::min(a, b), hi = glm::max(a, b) + Vec3(0.01f);
    std::vector<int> found = Touching(set, lo, hi), expected;
    for (const auto& [box, c] : live)
      if (glm::all(glm::lessThanEqual(c - half, hi)) && glm::all(glm::lessThanEqual(lo, c + half)))
        expected.push_back(box);
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, expected);
  }
  for (const auto& [box, c] : live) {
    EXPECT_TRUE(set.Contains(box));
    EXPECT_EQ(set.CenterOf(box), c);
  }
  EXPECT_FALSE(set.Contains(-1));
  EXPECT_FALSE(set.Contains(set.IndexCount()));
}

TEST(BoxSet, QueriesFindEachTouchedBoxOnceAndNoRemovedOne) {
  PhysicsWorld world;
  auto set = BoxSetObject(0.1f, 6);
  world.Add(*set);
  std::vector<int> boxes;
  boxes.reserve(20);
  for (int x = 0; x < 20; ++x) boxes.push_back(set->AddBox(Vec3(0.1f * float(x) + 0.05f, 0.05f, 0.05f)));
  auto single = BoxObject({0.55f, 0.15f, 0.05f}, Vec3(0.1f), Motion::Fixed, 6);
  world.Add(*single);

  std::vector<QueryHit> hits;
  // Touching faces count: a sphere of 0.1 about the centre of box 5 reaches boxes 4, 5, 6 and the box above.
  world.OverlapSphere({0.55f, 0.05f, 0.05f}, 0.1f, LayerBit(6), hits);
  std::vector<int> found;
  for (const QueryHit& h : hits) {
    if (h.object == single.get()) {
      EXPECT_EQ(h.box, -1);
      continue;
    }
    ASSERT_EQ(h.object, set.get());
    found.push_back(h.box);
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int>{boxes[4], boxes[5], boxes[6]}));
  EXPECT_EQ(hits.size(), 4u);
  EXPECT_EQ(world.OverlapSphere({0.55f, 0.05f, 0.05f}, 0.1f, LayerBit(7), hits), 0) << "another layer";

  EXPECT_TRUE(set->RemoveBox(boxes[5]));
  EXPECT_FALSE(set->RemoveBox(boxes[5])) << "a box goes once";
  std::vector<PhysicsObject*> objects;
  world.OverlapSphere({0.55f, 0.05f, 0.05f}, 0.01f, LayerBit(6), objects);
  EXPECT_TRUE(objects.empty());
  // Oriented box queries test each box exactly: turned 45°, a thin box over box 10 misses box 11.
  QueryHit buffer[8];
  int n = world.OverlapBox({1.05f, 0.05f, 0.05f}, {0.06f, 0.01f, 0.01f}, glm::angleAxis(0.785398f, Vec3(0, 0, 1)),
                           LayerBit(6), std::span(buffer));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(buffer[0].box, boxes[10]);
  EXPECT_EQ(set->Boxes()->Count(), 19);
}

TEST(BoxSet, PieceRestsOnABoxSleepsAndFallsWhenTheBoxIsRemoved) {
  PhysicsWorld world;
  auto ground = BoxObject({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  auto set = BoxSetObject(0.1f);
  auto piece = BoxObject({0, 1.0f, 0}, Vec3(0.1f), Motion::Simulated);
  world.Add(*ground);
  world.Add(*set);
  int support = set->AddBox({0, 0.05f, 0});
  set->AddBox({2, 0.05f, 0});
  world.Add(*piece);
  RunSteps(world, 250);
  EXPECT_NEAR(piece->Position().y, 0.15f, 0.01f);
  EXPECT_TRUE(piece->IsSleeping());

  set->RemoveBox(support);  // wakes the piece
  EXPECT_FALSE(piece->IsSleeping());
  RunSteps(world, 100);
  EXPECT_NEAR(piece->Position().y, 0.05f, 0.01f);
}

// An attack takes thousands of boxes out in one call: the pieces woken are exactly those a removal
// of each box on its own wakes (bounds within the look-around of a removed box), through the grid
// with many pieces and through the plain walk with few; and what rested on the removed boxes falls.
TEST(BoxSet, BoxesRemovedTogetherWakeWhatEachRemovalWouldAndWhatRestedOnThemFalls) {
  for (int pieces : {40, 150}) {
    SCOPED_TRACE(std::to_string(pieces) + " pieces");
    PhysicsWorld world;
    auto ground = BoxObject({0, -0.5f, 0}, {20, 1, 20}, Motion::Fixed);
    auto set = BoxSetObject(0.1f);
    world.Add(*ground);
    world.Add(*set);
    std::vector<int> boxes;
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 3; ++y)
        for (int z = 0; z < 20; ++z)
          boxes.push_back(set->AddBox(Vec3(float(x) - 9.5f, y + 0.5f, float(z) - 9.5f) * 0.1f));
    std::vector<std::unique_ptr<PhysicsObject>> objects;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(-0.95f, 0.95f);
    for (int i = 0; i < pieces; ++i) {
      Vec3 at(across(rng), 0.36f + 0.12f * float(i % 3), across(rng));
      objects.push_back(BoxObject(at, Vec3(0.08f), Motion::Simulated));
      objects.back()->SetFreezeRotation(true, false, true);
      world.Add(*objects.back());
    }
    RunSteps(world, 300);
    // A crater at one corner, a second beside it (another cluster of the wake) and single boxes
    // scattered over the block.
    std::vector<int> leaving;
    std::vector<Vec3> centers;
    for (int box : boxes) {
      Vec3 c = set->Boxes()->CenterOf(box);
      if (glm::distance(c, Vec3(-0.4f, 0.3f, 0.3f)) < 0.45f || glm::distance(c, Vec3(0.5f, 0.3f, -0.5f)) < 0.25f ||
          box % 37 == 0) {
        leaving.push_back(box);
        centers.push_back(c);
      }
    }
    leaving.push_back(leaving.front());  // named twice: removed once
    leaving.push_back(100000);           // no such box
    std::vector<bool> wakes;
    std::vector<float> heights;
    int sleeping = 0, woken = 0;
    for (auto& o : objects) {
      Aabb b = o->WorldBounds();
      Vec3 reach = Vec3(0.05f + 0.02f);
      bool touches = std::any_of(centers.begin(), centers.end(), [&](Vec3 c) {
        return glm::all(glm::lessThanEqual(b.Min() - reach, c)) && glm::all(glm::lessThanEqual(c, b.Max() + reach));
      });
      sleeping += o->IsSleeping() ? 1 : 0;
      wakes.push_back(o->IsSleeping() && touches);
      woken += wakes.back() ? 1 : 0;
      heights.push_back(o->Position().y);
    }
    ASSERT_GE(sleeping, pieces * 9 / 10) << "the pieces came to rest before the removal";
    ASSERT_GT(woken, 5) << "some pieces rest on removed boxes";
    ASSERT_LT(woken, sleeping - 5) << "and some do not";
    EXPECT_EQ(set->RemoveBoxes(leaving), int(centers.size()));
    EXPECT_EQ(set->Boxes()->Count(), int(boxes.size() - centers.size()));
    int stillAsleep = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (wakes[i]) {
        EXPECT_FALSE(objects[i]->IsSleeping()) << "piece " << i << " rested on a removed box";
      }
      stillAsleep += objects[i]->IsSleeping() ? 1 : 0;
    }
    EXPECT_EQ(stillAsleep, sleeping - woken) << "no piece away from the removed boxes woke";
    RunSteps(world, 100);
    int overCrater = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
      Vec3 p0(objects[i]->Position().x, 0.0f, objects[i]->Position().z);
      if (!wakes[i] || glm::distance(p0, Vec3(-0.4f, 0.0f, 0.3f)) > 0.25f) continue;
      ++overCrater;
      EXPECT_LT(objects[i]->Position().y, heights[i] - 0.1f) << "piece " << i << " fell into the crater";
    }
    EXPECT_GT(overCrater, 0);
  }
}

TEST(BoxSet, AHeapOfPiecesOnABlockOfBoxesFallsAsleepAndNothingSinks) {
  PhysicsWorld world;
  std::vector<std::unique_ptr<PhysicsObject>> objects;
  objects.push_back(BoxObject({0, -0.5f, 0}, {20, 1, 20}, Motion::Fixed));
  auto set = BoxSetObject(0.1f);
  world.Add(*set);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 10; ++z) set->AddBox(Vec3(x - 5, y + 0.5f, z - 5) * 0.1f);
  for (int i = 0; i < 150; ++i) {
    Vec3 at((i % 10 - 5) * 0.12f, 1.5f + (i < 100 ? 0.0f : 0.2f), ((i / 10) % 10 - 5) * 0.12f);
    objects.push_back(BoxObject(at, Vec3(0.1f), Motion::Simulated));
    objects.back()->SetFreezeRotation(true, false, true);
    objects.back()->SetVelocity({0.3f * float(i % 3 - 1), 0, 0.2f * float(i % 5 - 2)});
  }
  for (auto& o : objects) world.Add(*o);
  RunSteps(world, 300);
  EXPECT_EQ(world.SleepingCount(), 150);
  for (const PhysicsObject* o : world.SimulatedObjects()) {
    Vec3 p = o->Position();
    bool overBlock = p.x > -0.5f && p.x < 0.5f && p.z > -0.5f && p.z < 0.5f;
    EXPECT_GT(p.y, overBlock ? 0.4f : 0.0f) << "nothing sank into the block or the ground";
  }
}

TEST(BoxSet, FastPieceDoesNotTunnelThroughAWallOfBoxes) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  auto wall = BoxSetObject(0.1f);
  world.Add(*wall);
  for (int y = -5; y <= 5; ++y)
    for (int z = -5; z <= 5; ++z) wall->AddBox(Vec3(1.0f, 0.1f * float(y), 0.1f * float(z)));
  auto piece = BoxObject({0, 0, 0}, Vec3(0.1f), Motion::Simulated);
  world.Add(*piece);
  piece->SetVelocity({60, 0, 0});  // 1.2 m per step
  RunSteps(world, 10);
  EXPECT_LT(piece->Position().x, 1.0f);
}

TEST(BoxSet, SweepsAndContactTestsSeeEachBoxAsASeparateBoxWould) {
  // The same box as a member of a set and alone, in two worlds.
  PhysicsWorld withSet, withBox;
  auto set = BoxSetObject(0.1f);
  withSet.Add(*set);
  set->AddBox({1.0f, 0.05f, 0});
  auto box = BoxObject({1.0f, 0.05f, 0}, Vec3(0.1f), Motion::Fixed);
  withBox.Add(*box);

  btSphereShape probe(0.1f);
  auto sweep = [&](PhysicsWorld& world) {
    btTransform from(btQuaternion::getIdentity(), btVector3(0, 0.05f, 0));
    btTransform to(btQuaternion::getIdentity(), btVector3(2, 0.05f, 0));
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    world.Bullet().convexSweepTest(&probe, from, to, result);
    EXPECT_TRUE(result.hasHit());
    return float(result.m_closestHitFraction);
  };
  EXPECT_NEAR(sweep(withSet), sweep(withBox), 1e-3f);
  EXPECT_NEAR(sweep(withSet), (0.95f - 0.1f) / 2.0f, 1e-3f);

  struct Deepest : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      depth = std::max(depth, -float(p.getDistance()));
      return 0;
    }
    float depth = 0;
  };
  auto deepest = [&](PhysicsWorld& world) {
    btCollisionObject overlapping;
    overlapping.setCollisionShape(&probe);
    overlapping.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.88f, 0.05f, 0)));
    Deepest result;
    world.Bullet().contactTest(&overlapping, result);
    return result.depth;
  };
  EXPECT_NEAR(deepest(withSet), deepest(withBox), 1e-3f);
  EXPECT_NEAR(deepest(withSet), 0.03f, 2e-3f);
}

TEST(BoxSet, SpheresAndUprightCapsulesSweptAgainstTheBoxesMeetThemAsSeparateBoxes) {
  // A floor of boxes, a step on it and a column, in a set and as separate boxes. The separate boxes
  // go through the engine's general convex cast; the set's boxes through the closed-form one (for
  // a sphere or a capsule along an axis) or its faces' triangles (a tilted capsule). The general
  // cast stops within a few millimetres of the touch; where a capsule's side meets a face or an
  // edge along a line, any point of the line is where they touch.
  PhysicsWorld withSet, withBoxes;
  auto set = BoxSetObject(0.1f);
  withSet.Add(*set);
  std::vector<std::unique_ptr<PhysicsObject>> boxes;
  auto add = [&](Vec3 center) {
    set->AddBox(center);
    boxes.push_back(BoxObject(center, Vec3(0.1f), Motion::Fixed));
    withBoxes.Add(*boxes.back());
  };
  for (int x = -3; x <= 3; ++x)
    for (int z = -3; z <= 3; ++z) add(Vec3(0.1f * float(x), 0.05f, 0.1f * float(z)));
  add(Vec3(0.1f, 0.15f, 0.0f));                                                  // a step
  for (int y = 1; y <= 4; ++y) add(Vec3(-0.3f, 0.05f + 0.1f * float(y), 0.2f));  // a column

  struct Case {
    const char* what;
    float radius, halfSegment;
    Quat rotation;
    Vec3 from, to;
    bool touchAlongALine = false;
  };
  const Quat lying = glm::angleAxis(1.5707964f, Vec3(0, 0, 1)), tilted = glm::angleAxis(0.4f, Vec3(1, 0, 0));
  const Case cases[] = {
      {"sphere dropping on the floor", 0.1f, 0.0f, Upright, {0.03f, 0.6f, -0.17f}, {0.03f, -0.2f, -0.17f}},
      {"sphere onto the step's edge", 0.05f, 0.0f, Upright, {0.17f, 0.6f, 0.0f}, {0.17f, 0.0f, 0.0f}},
      {"capsule walking into the step", 0.08f, 0.1f, Upright, {0.3f, 0.29f, 0.0f}, {-0.1f, 0.29f, 0.0f}, true},
      {"capsule falling slanted onto the column",
       0.1f,
       0.15f,
       Upright,
       {0.0f, 1.0f, 0.5f},
       {-0.35f, 0.3f, 0.25f},
       true},
      {"capsule lying, rolling into the column", 0.05f, 0.1f, lying, {0.2f, 0.3f, 0.18f}, {-0.5f, 0.3f, 0.22f}},
      {"tilted capsule dropping on the floor", 0.06f, 0.1f, tilted, {-0.1f, 0.8f, -0.1f}, {-0.1f, 0.0f, -0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<btConvexShape> shape;
    if (c.halfSegment > 0.0f)
      shape = std::make_unique<btCapsuleShape>(c.radius, 2.0f * c.halfSegment);
    else
      shape = std::make_unique<btSphereShape>(c.radius);
    auto sweep = [&](PhysicsWorld& world) {
      btTransform from(ToBullet(c.rotation), ToBullet(c.from)), to(ToBullet(c.rotation), ToBullet(c.to));
      btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
      world.Bullet().convexSweepTest(shape.get(), from, to, result);
      EXPECT_TRUE(result.hasHit());
      return result;
    };
    auto inSet = sweep(withSet);
    auto separate = sweep(withBoxes);
    float length = glm::length(c.to - c.from);
    EXPECT_NEAR(inSet.m_closestHitFraction * length, separate.m_closestHitFraction * length, 5e-3f);
    EXPECT_GT(inSet.m_hitNormalWorld.dot(separate.m_hitNormalWorld), 0.99f);
    if (!c.touchAlongALine) {
      EXPECT_LT((inSet.m_hitPointWorld - separate.m_hitPointWorld).length(), 5e-3f);
    }
  }
}

TEST(BoxSet, TriggerWithABodyTouchingItsBoxesBeginsOneContact) {
  PhysicsWorld world;
  auto set = BoxSetObject(0.1f);
  world.Add(*set);
  set->AddBox({0, 0.05f, 0});
  set->AddBox({0.1f, 0.05f, 0});
  int bodyKey = 0;
  auto trigger = BoxObject({3, 0.05f, 0}, Vec3(0.3f), Motion::Fixed);
  trigger->SetTrigger(true);
  trigger->SetOwners(nullptr, &bodyKey);
  world.Add(*trigger);
  world.Step(Step);
  EXPECT_TRUE(world.BegunTriggerContacts().empty());
  trigger->SetPose({0.05f, 0.05f, 0}, Upright);
  world.Step(Step);
  ASSERT_EQ(world.BegunTriggerContacts().size(), 1u);
  EXPECT_EQ(world.BegunTriggerContacts()[0].other, set.get());
  world.Step(Step);
  EXPECT_TRUE(world.BegunTriggerContacts().empty()) << "begun once";

  // A sphere beside a box's corner: its bounds take the box in, the sphere itself misses it until
  // it comes within its radius of the corner (-0.05, 0.1, 0.05).
  auto sphere = std::make_unique<PhysicsObject>();
  ShapeDesc ball;
  ball.kind = ShapeKind::Sphere;
  ball.radius = 0.1f;
  sphere->SetShape(ball);
  sphere->SetTrigger(true);
  sphere->SetOwners(nullptr, &bodyKey);
  const Vec3 corner(-0.05f, 0.1f, 0.05f), outwards(-1.0f, 1.0f, 1.0f);
  sphere->SetPose(corner + 0.0578f * outwards, Upright);  // 0.1001 from the corner
  world.Add(*sphere);
  world.Step(Step);
  for (const TriggerContact& contact : world.BegunTriggerContacts()) EXPECT_NE(contact.trigger, sphere.get());
  sphere->SetPose(corner + 0.0572f * outwards, Upright);  // 0.0991 from it
  world.Step(Step);
  ASSERT_EQ(world.BegunTriggerContacts().size(), 1u);
  EXPECT_EQ(world.BegunTriggerContacts()[0].trigger, sphere.get());
}

TEST(BoxSet, AnyTouchingStopsAtTheFirstBoxItsVisitAccepts) {
  BoxSet set(Vec3(0.05f));
  for (int x = 0; x < 10; ++x) set.Add(Vec3(0.1f * float(x), 0.0f, 0.0f));
  std::vector<int> all;
  set.ForEachTouching(Vec3(-1.0f), Vec3(1.0f), [&](int box, Vec3) { all.push_back(box); });
  ASSERT_EQ(all.size(), 10u);
  std::vector<int> seen;
  EXPECT_TRUE(set.AnyTouching(Vec3(-1.0f), Vec3(1.0f), [&](int box, Vec3) {
    seen.push_back(box);
    return seen.size() == 3;
  }));
  EXPECT_EQ(seen, std::vector<int>(all.begin(), all.begin() + 3)) << "in the same order, stopped at the third";
  EXPECT_FALSE(set.AnyTouching(Vec3(-1.0f), Vec3(1.0f), [](int, Vec3) { return false; }));
  EXPECT_FALSE(set.AnyTouching(Vec3(2.0f), Vec3(3.0f), [](int, Vec3) { return true; })) << "no box there";
}

}  // namespace
}  // namespace crumble::host
