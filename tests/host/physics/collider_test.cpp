// Colliders following their objects: a turn moves the shape, a real change of scale resizes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>

#include "host/engine.h"
#include "host/physics/box_collider.h"
#include "host/physics/capsule_collider.h"
#include "host/physics/physics_scene.h"
#include "host/physics/rigid_body.h"
#include "host/physics/sphere_collider.h"

namespace crumble::host {
namespace {

const btCollisionShape* ShapeOf(Collider& c) { return c.Object().Bullet().getCollisionShape(); }

// A kinematic body turning on the spot, as a walking character does: the scale read back from its
// world matrix wobbles in the last bits, and its shape must neither be rebuilt for that nor leave
// the world (which would drop its contacts and wake everything around it).
TEST(ColliderFollowsItsObject, TurningKeepsTheShapeAndItsSize) {
  Engine engine;
  SceneObject* o = engine.CreateObject("Grown body");
  o->GetTransform().SetLocalScale(Vec3(3.38f));
  auto* capsule = o->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.5f);
  capsule->SetHeight(2.0f);
  o->AddComponent<RigidBody>()->SetIsKinematic(true);
  SceneObject* box = engine.CreateObject("Box");
  box->GetTransform().SetLocalScale(Vec3(0.1f, 0.7f, 3.0f));
  auto* boxCollider = box->AddComponent<BoxCollider>();
  PhysicsScene& physics = PhysicsScene::Of(engine);
  physics.FollowMovedObjects();
  const btCollisionShape* capsuleShape = ShapeOf(*capsule);
  const btCollisionShape* boxShape = ShapeOf(*boxCollider);
  float radius = capsule->Object().Radius();
  Vec3 halfExtents = boxCollider->Object().HalfExtents();
  int wobbles = 0;
  for (int step = 1; step <= 720; ++step) {
    Quat turn = glm::angleAxis(glm::radians(0.5f * float(step)), glm::normalize(Vec3(0.3f, 1.0f, 0.2f)));
    o->GetTransform().SetRotation(turn);
    box->GetTransform().SetRotation(turn);
    wobbles += o->GetTransform().LossyScale() != Vec3(3.38f) ? 1 : 0;
    physics.FollowMovedObjects();
    ASSERT_EQ(ShapeOf(*capsule), capsuleShape) << "step " << step;
    ASSERT_EQ(ShapeOf(*boxCollider), boxShape) << "step " << step;
    ASSERT_GT(std::fabs(glm::dot(capsule->Object().Rotation(), turn)), 1.0f - 1e-6f) << "the shape turns";
  }
  EXPECT_GT(wobbles, 0) << "the turns should make the read scale wobble, or this test shows nothing";
  EXPECT_FLOAT_EQ(radius, 0.5f * 3.38f);
  EXPECT_EQ(capsule->Object().Radius(), radius);
  EXPECT_EQ(boxCollider->Object().HalfExtents(), halfExtents);
}

TEST(ColliderFollowsItsObject, ARealChangeOfScaleResizesTheShape) {
  Engine engine;
  SceneObject* o = engine.CreateObject("Box");
  auto* box = o->AddComponent<BoxCollider>();
  box->SetSize(Vec3(1.0f));
  PhysicsScene& physics = PhysicsScene::Of(engine);
  // Growth in small steps (a tween over many frames), then one big one: the shape is what is drawn
  // within a ten-thousandth at every step.
  for (float scale : {1.0f, 1.00005f, 1.0002f, 1.001f, 1.01f, 1.5f, 4.0f, 0.25f, 0.0f, 2.0f}) {
    o->GetTransform().SetLocalScale(Vec3(scale, 2.0f * scale, scale));
    physics.FollowMovedObjects();
    Vec3 half = box->Object().HalfExtents();
    EXPECT_NEAR(half.x, 0.5f * scale, 1e-4f * 0.5f * scale) << "scale " << scale;
    EXPECT_NEAR(half.y, scale, 1e-4f * scale) << "scale " << scale;
    Aabb bounds = box->Bounds();
    EXPECT_NEAR(bounds.extents.y, scale, 1e-4f * scale + 1e-6f) << "queries see the new size, scale " << scale;
  }
}

struct EnterCounter : Component {
  int entered = 0;
  void OnTriggerEnter(Collider&) override { ++entered; }
};

// A body's sensor under the part that its walk squashes and stretches every frame: the sensor is
// resized with it in place, and what it touches enters it once.
TEST(ColliderFollowsItsObject, ASensorSquashedEveryFrameKeepsItsShapeAndItsContact) {
  Engine engine;
  SceneObject* visual = engine.CreateObject("Visual");
  SceneObject* sensor = engine.CreateObject("Sensor");
  sensor->SetParent(visual, false);
  auto* sphere = sensor->AddComponent<SphereCollider>();
  sphere->SetRadius(0.5f);
  sphere->SetIsTrigger(true);
  auto* counter = sensor->AddComponent<EnterCounter>();
  SceneObject* piece = engine.CreateObject("Piece");
  piece->GetTransform().SetPosition({0.45f, 0, 0});
  piece->AddComponent<BoxCollider>()->SetSize(Vec3(0.1f));
  piece->AddComponent<RigidBody>()->SetIsKinematic(true);
  const btCollisionShape* shape = nullptr;
  for (int frame = 0; frame < 60; ++frame) {
    float squash = 1.0f + 0.05f * std::sin(0.4f * float(frame));
    visual->GetTransform().SetLocalScale(Vec3(squash, 1.0f / squash, squash));
    engine.RunFrame();
    PhysicsScene::Of(engine).FollowMovedObjects();  // in frames without a fixed step too
    if (!shape) shape = ShapeOf(*sphere);
    ASSERT_EQ(ShapeOf(*sphere), shape) << "frame " << frame;
    float radius = 0.5f * std::max(squash, 1.0f / squash);
    EXPECT_NEAR(sphere->Object().Radius(), radius, 1e-4f * radius)
        << "drawn and collided the same size, frame " << frame;
  }
  EXPECT_EQ(counter->entered, 1);
}

}  // namespace
}  // namespace crumble::host
