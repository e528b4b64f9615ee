// Bodies and colliders on scene objects, in a real engine running frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/content_error.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/physics/box_collider.h"
#include "host/physics/capsule_collider.h"
#include "host/physics/physics.h"
#include "host/physics/physics_scene.h"
#include "host/physics/rigid_body.h"
#include "host/physics/sphere_collider.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

// 0.02 s steps in 1/60 s frames: three steps every five frames (none in the first two: the first
// frame starts the clock).
void RunFrames(Engine& engine, int frames) {
  for (int i = 0; i < frames; ++i) engine.RunFrame();
}

// Size is in full edge lengths, so a box of 0.2 reaches 0.1 from its centre. The collider is added
// before the body, and kinematic has no effect when body is false.
SceneObject* MakeBox(Engine& engine, const std::string& name, Vec3 position, Vec3 size, bool body,
                     bool kinematic = false) {
  SceneObject* o = engine.CreateObject(name);
  o->GetTransform().SetPosition(position);
  o->AddComponent<BoxCollider>()->SetSize(size);
  if (body) o->AddComponent<RigidBody>()->SetIsKinematic(kinematic);
  return o;
}

int CountNear(Vec3 p, float r, LayerMask mask = AllLayers) { return int(OverlapSphere(p, r, mask).size()); }

// GoogleTest builds a new fixture for each test, so each one starts with its own engine and an
// empty world.
class PhysicsComponents : public ::testing::Test {
 protected:
  Engine engine;
};

TEST_F(PhysicsComponents, FallingBodyMovesItsTransformAndRestsOnTheGround) {
  MakeBox(engine, "Ground", {0, -0.5f, 0}, {10, 1, 10}, false);
  SceneObject* piece = MakeBox(engine, "Piece", {0, 1, 0}, Vec3(0.2f), true);
  RunFrames(engine, 30);  // half a second: falling
  float y = piece->GetTransform().Position().y;
  EXPECT_LT(y, 1.0f);
  // The ground's top is at y = 0, its centre being at -0.5 with a half height of 0.5. A piece
  // lying on it has its centre at 0.1, so this bound holds whether or not it has landed yet.
  EXPECT_GT(y, 0.0f);
  RunFrames(engine, 240);
  EXPECT_NEAR(piece->GetTransform().Position().y, 0.1f, 0.01f);
  EXPECT_TRUE(piece->GetComponent<RigidBody>()->IsSleeping());
}

TEST_F(PhysicsComponents, InactiveObjectsLeaveTheWorldAndActiveOnesEnterIt) {
  SceneObject* box = MakeBox(engine, "Box", {3, 0, 0}, Vec3(1), false);
  EXPECT_EQ(CountNear({3, 0, 0}, 0.1f), 1);
  box->SetActive(false);
  EXPECT_EQ(CountNear({3, 0, 0}, 0.1f), 0);
  box->GetTransform().SetPosition({5, 0, 0});  // placed while out of the world
  box->SetActive(true);
  EXPECT_EQ(CountNear({3, 0, 0}, 0.1f), 0);
  EXPECT_EQ(CountNear({5, 0, 0}, 0.1f), 1);
  // Here the object stays active: disabling the collider alone must also take it out of the
  // queries.
  box->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(CountNear({5, 0, 0}, 0.1f), 0);
  engine.Destroy(box);
  engine.RunFrame();
  EXPECT_EQ(PhysicsScene::Of(engine).World().ObjectCount(), 0);
}

TEST_F(PhysicsComponents, MovingAKinematicBodysTransformMovesTheBodyAndWakesWhatRestedOnIt) {
  MakeBox(engine, "Ground", {0, -0.5f, 0}, {10, 1, 10}, false);
  // The support spans y = 0 to 1, so the piece drops 0.1 onto it and rests with its centre at 1.1.
  SceneObject* support = MakeBox(engine, "Support", {0, 0.5f, 0}, Vec3(1), true, true);
  SceneObject* piece = MakeBox(engine, "Piece", {0, 1.2f, 0}, Vec3(0.2f), true);
  RunFrames(engine, 200);
  // An assertion that stops the test: if the piece were still awake, its later fall would say
  // nothing about waking.
  ASSERT_TRUE(piece->GetComponent<RigidBody>()->IsSleeping());
  EXPECT_NEAR(piece->GetTransform().Position().y, 1.1f, 0.01f);

  // At x = 4 the support spans 3.5 to 4.5, well clear of the piece at x = 0, which is left with
  // only the ground below it.
  support->GetTransform().SetPosition({4, 0.5f, 0});
  EXPECT_EQ(CountNear({4, 0.5f, 0}, 0.1f), 1) << "queries see the moved transform at once";
  RunFrames(engine, 60);
  EXPECT_NEAR(piece->GetTransform().Position().y, 0.1f, 0.02f) << "the piece fell to the ground";
  EXPECT_NEAR(support->GetComponent<RigidBody>()->Position().x, 4.0f, 1e-5f);
}

TEST_F(PhysicsComponents, SetPositionMovesTheBodyAndTheTransformFollowsAfterTheStep) {
  SceneObject* box = MakeBox(engine, "Box", {0, 0, 0}, Vec3(1), true, true);
  RigidBody* body = box->GetComponent<RigidBody>();
  // The opposite direction to moving the transform: the body and the queries change at once, while
  // the transform keeps its old position until a step has run.
  body->SetPosition({2, 0, 0});
  EXPECT_EQ(box->GetTransform().Position(), Vec3(0, 0, 0));
  EXPECT_EQ(CountNear({2, 0, 0}, 0.1f), 1);
  // Two frames would not do, as no step is taken in them.
  RunFrames(engine, 3);
  EXPECT_EQ(box->GetTransform().Position(), Vec3(2, 0, 0));
  EXPECT_EQ(CountNear({2, 0, 0}, 0.1f), 1) << "the transform's write-back is not a move";
}

TEST_F(PhysicsComponents, InterpolatedBodyIsDrawnBetweenItsLastTwoSteps) {
  SceneObject* o = MakeBox(engine, "Drifter", {0, 0, 0}, Vec3(0.2f), true);
  RigidBody* body = o->GetComponent<RigidBody>();
  body->SetUseGravity(false);
  body->SetInterpolation(RigidBodyInterpolation::Interpolate);
  body->SetVelocity({1, 0, 0});
  RunFrames(engine, 5);  // two steps taken
  for (int frame = 0; frame < 12; ++frame) {
    engine.RunFrame();
    const Clock& clock = engine.GetClock();
    // The share of a step that has passed since the last one. At 0.25 the object is drawn 0.75 of
    // a step behind the body, which is 0.015 at this speed.
    float alpha = (clock.Time() - clock.FixedTime()) / clock.FixedDeltaTime();
    // The body moves 0.02 per step; it is drawn `alpha` of a step behind its physics pose.
    float expected = body->Position().x - 0.02f * (1.0f - std::clamp(alpha, 0.0f, 1.0f));
    EXPECT_NEAR(o->GetTransform().Position().x, expected, 1e-4f) << "frame " << frame;
  }
}

// Keeps a list of names rather than a flag, so that a repeated call shows up as a second entry.
struct TriggerRecorder : Component {
  std::vector<std::string> entered;
  void OnTriggerEnter(Collider& other) override { entered.push_back(other.GameObject().Name()); }
};

TEST_F(PhysicsComponents, TriggerContactsReachTheComponentsOfBothObjectsOnce) {
  // The zone has no body of its own; the contact counts because the mover has one.
  SceneObject* zone = engine.CreateObject("Zone");
  auto* sphere = zone->AddComponent<SphereCollider>();
  sphere->SetRadius(1.0f);
  sphere->SetIsTrigger(true);
  auto* zoneRecorder = zone->AddComponent<TriggerRecorder>();
  SceneObject* mover = MakeBox(engine, "Mover", {3, 0, 0}, Vec3(0.2f), true, true);
  auto* moverRecorder = mover->AddComponent<TriggerRecorder>();
  SceneObject* rock = MakeBox(engine, "Rock", {0.5f, 0, 0}, Vec3(0.2f), false);  // no body: no contact
  (void)rock;
  RunFrames(engine, 3);
  // The rock already lies inside the zone, so an empty list shows that two colliders without
  // bodies make no contact.
  EXPECT_TRUE(zoneRecorder->entered.empty());
  // About 0.71 from the zone's centre, inside its radius of 1, and 0.3 above the rock's top so
  // that the two boxes stay apart.
  mover->GetTransform().SetPosition({0.5f, 0.5f, 0});
  // Enough frames for several steps with the two still overlapping: staying in contact must not
  // report a second entry.
  RunFrames(engine, 6);
  EXPECT_EQ(zoneRecorder->entered, std::vector<std::string>{"Mover"});
  EXPECT_EQ(moverRecorder->entered, std::vector<std::string>{"Zone"});
}

TEST_F(PhysicsComponents, LayerChangesOfActiveObjectsReachQueries) {
  SceneObject* box = MakeBox(engine, "Box", {0, 0, 0}, Vec3(1), false);
  EXPECT_EQ(CountNear({0, 0, 0}, 0.1f, LayerBit(6)), 0);
  box->SetLayer(6);
  // No frame runs between the change and the query, so the new layer has to reach the world
  // directly.
  EXPECT_EQ(CountNear({0, 0, 0}, 0.1f, LayerBit(6)), 1);
  EXPECT_EQ(CountNear({0, 0, 0}, 0.1f, LayerBit(0)), 0);
}

TEST_F(PhysicsComponents, ScaledObjectsScaleTheirColliders) {
  SceneObject* o = engine.CreateObject("Capsule");
  auto* capsule = o->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.5f);
  capsule->SetHeight(2.0f);
  // A height of 2 includes the round ends, so the capsule stops at y = 1 and the probe, which
  // starts at 1.3, misses it.
  EXPECT_EQ(CountNear({0, 1.4f, 0}, 0.1f), 0);
  o->GetTransform().SetLocalScale({1, 2, 1});
  EXPECT_EQ(CountNear({0, 1.4f, 0}, 0.1f), 1) << "the capsule now reaches y = 2";
  // Stretching along y leaves the radius at 0.5, short of the probe, which starts at x = 0.6.
  EXPECT_EQ(CountNear({0.7f, 0, 0}, 0.1f), 0);
}

TEST_F(PhysicsComponents, BodyAddedAfterItsColliderMakesItSimulated) {
  SceneObject* o = MakeBox(engine, "Late body", {0, 5, 0}, Vec3(0.2f), false);
  RunFrames(engine, 5);
  // Exact equality is right here: without a body nothing may write to the transform, not even a
  // rounding error.
  EXPECT_EQ(o->GetTransform().Position().y, 5.0f);
  o->AddComponent<RigidBody>();
  RunFrames(engine, 10);
  EXPECT_LT(o->GetTransform().Position().y, 5.0f);
}

// --- Content ----------------------------------------------------------------------------------

TEST(PhysicsContent, ComponentsAndTheLayerMatrixComeFromContent) {
  testing::TempFolder content;
  // A layer's number is its place in the list, so "Pieces" is 1, the number the piece below is
  // given. The pair to ignore is written by name.
  content.Write("physics.json", R"({"layers": ["Default", "Pieces"], "ignoreCollisions": [["Pieces", "Default"]]})");
  EngineOptions options;
  options.contentRoot = content.Path();
  Engine engine(options);
  // The piece lists its body before its collider, the reverse of MakeBox, so both orders of adding
  // them are covered.
  auto roots = BuildObjects(engine, Json::parse(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "Size": [10, 1, 10]}]},
    {"name": "Piece", "layer": 1, "position": [0, 0.5, 0],
     "components": [{"type": "RigidBody", "Mass": 2, "Interpolation": "Interpolate", "FreezeRotationX": true},
                    {"type": "BoxCollider", "Size": [0.2, 0.2, 0.2]}]}]})"),
                            "scenes/test.json", engine.ActiveScene(), nullptr);
  ASSERT_EQ(roots.size(), 2u);
  auto* body = roots[1]->GetComponent<RigidBody>();
  EXPECT_EQ(body->Mass(), 2.0f);
  EXPECT_TRUE(body->FreezeRotationX());
  EXPECT_EQ(body->Interpolation(), RigidBodyInterpolation::Interpolate);
  RunFrames(engine, 60);
  // Had they collided, the piece would rest at y = 0.1. Below -1 its centre has passed the
  // ground's underside, so it fell right through.
  EXPECT_LT(roots[1]->GetTransform().Position().y, -1.0f) << "pieces do not collide with the default layer";
}

TEST(PhysicsContent, BadLayerMatrixIsAContentError) {
  testing::TempFolder content;
  // Two layers share a name, which would leave a lookup by name ambiguous.
  content.Write("physics.json", R"({"layers": ["A", "A"]})");
  EngineOptions options;
  options.contentRoot = content.Path();
  Engine engine(options);
  SceneObject* o = engine.CreateObject("Box");
  // The engine is built outside this check, so the bad file must not throw there; the error has to
  // surface when the first collider is added.
  EXPECT_THROW(o->AddComponent<BoxCollider>(), ContentError);
}

TEST(PhysicsContent, TheGamesMatrixLoads) {
  LayerMatrix m = LayerMatrix::Load(std::filesystem::path(CRUMBLE_CONTENT_DIR) / "physics.json", "physics.json");
  // Scene content refers to layers by number, so reordering the list would silently move objects
  // to other layers. These two checks pin the numbers.
  EXPECT_EQ(m.NameToLayer("AttachedVoxels"), 6);
  EXPECT_EQ(m.NameToLayer("DetachedVoxels"), 7);
  EXPECT_FALSE(m.Collides(6, 6)) << "attached voxel boxes never need to touch each other";
}

}  // namespace
}  // namespace crumble::host
