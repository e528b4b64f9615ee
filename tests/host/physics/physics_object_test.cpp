// A physics object given a new scale: resized in place where it can be, and then the same shape, to
// the last bit, as one built anew for that scale.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "host/physics/bullet_convert.h"
#include "host/physics/physics_world.h"

namespace crumble::host {
namespace {

constexpr float Step = 0.02f;

std::unique_ptr<PhysicsObject> Made(const ShapeDesc& shape, Vec3 scale, Motion motion, Vec3 position) {
  auto o = std::make_unique<PhysicsObject>();
  o->SetShape(shape, scale);
  o->SetMotion(motion);
  o->SetPose(position, Quat(1, 0, 0, 0));
  return o;
}

// The Bullet shape at the object's core: the child of an off-centre shape's wrapper.
const btConvexInternalShape& Core(const PhysicsObject& o) {
  const btCollisionShape* shape = o.Bullet().getCollisionShape();
  if (shape->isCompound()) shape = static_cast<const btCompoundShape*>(shape)->getChildShape(0);
  return *static_cast<const btConvexInternalShape*>(shape);
}

void ExpectSameShape(const PhysicsObject& resized, const PhysicsObject& fresh) {
  EXPECT_EQ(resized.HalfExtents(), fresh.HalfExtents());
  EXPECT_EQ(resized.Radius(), fresh.Radius());
  EXPECT_EQ(resized.SmallestHalfSize(), fresh.SmallestHalfSize());
  EXPECT_EQ(resized.ShapeCenter(), fresh.ShapeCenter());
  EXPECT_EQ(Core(resized).getMargin(), Core(fresh).getMargin());
  EXPECT_EQ(FromBullet(Core(resized).getImplicitShapeDimensions()),
            FromBullet(Core(fresh).getImplicitShapeDimensions()));
  Aabb a = resized.WorldBounds(), b = fresh.WorldBounds();
  EXPECT_NEAR(glm::distance(a.Min(), b.Min()), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(a.Max(), b.Max()), 0.0f, 1e-6f);
}

TEST(PhysicsObjectScale, AFixedBoxOrSphereIsResizedInPlaceToWhatANewShapeWouldBe) {
  ShapeDesc box;
  box.size = Vec3(0.2f, 1.0f, 0.5f);
  ShapeDesc sphere;
  sphere.kind = ShapeKind::Sphere;
  sphere.radius = 0.4f;
  ShapeDesc offCentre = sphere;
  offCentre.center = Vec3(0.0f, 0.5f, 0.0f);
  ShapeDesc offCentreBox = box;
  offCentreBox.center = Vec3(0.1f, 0.0f, -0.2f);
  const Vec3 at(2.0f, 1.0f, -3.0f);
  for (const ShapeDesc& shape : {box, sphere, offCentre, offCentreBox}) {
    PhysicsWorld world;
    auto o = Made(shape, Vec3(1.0f), Motion::Fixed, at);
    world.Add(*o);
    const btCollisionShape* bullet = o->Bullet().getCollisionShape();
    // Growth and shrinking, squashed and stretched, down to a sliver a tenth of the margin.
    for (Vec3 scale :
         {Vec3(1.05f, 0.9f, 1.05f), Vec3(3.0f), Vec3(0.02f, 1.0f, 1.0f), Vec3(0.5f), Vec3(-2.0f, 1.0f, 1.0f)}) {
      SCOPED_TRACE("kind " + std::to_string(int(shape.kind)) + ", scale x " + std::to_string(scale.x));
      o->SetShapeScale(scale);
      EXPECT_EQ(o->Bullet().getCollisionShape(), bullet) << "resized in place";
      EXPECT_EQ(o->World(), &world);
      ExpectSameShape(*o, *Made(shape, scale, Motion::Fixed, at));
      // Queries see the new size at once.
      std::vector<PhysicsObject*> hits;
      Aabb bounds = o->WorldBounds();
      Vec3 justInside = bounds.center + Vec3(bounds.extents.x - 0.005f, 0.0f, 0.0f);
      if (shape.kind == ShapeKind::Box) {
        EXPECT_EQ(world.OverlapSphere(justInside, 0.001f, AllLayers, hits), 1);
      }
      EXPECT_EQ(world.OverlapSphere(bounds.center + Vec3(bounds.extents.x + 0.01f, 0, 0), 0.005f, AllLayers, hits), 0);
    }
  }
}

TEST(PhysicsObjectScale, SimulatedObjectsCapsulesAndObjectsOutsideAWorldAreBuiltAnew) {
  ShapeDesc capsule;
  capsule.kind = ShapeKind::Capsule;
  capsule.radius = 0.3f;
  capsule.height = 1.0f;
  ShapeDesc box;
  box.size = Vec3(0.5f);
  struct Case {
    ShapeDesc shape;
    Motion motion;
    bool inWorld;
  };
  for (const Case& c :
       {Case{capsule, Motion::Fixed, true}, Case{box, Motion::Simulated, true}, Case{box, Motion::Fixed, false}}) {
    PhysicsWorld world;
    world.SetGravity(Vec3(0.0f));
    auto o = Made(c.shape, Vec3(1.0f), c.motion, Vec3(0.0f));
    if (c.inWorld) world.Add(*o);
    o->SetShapeScale(Vec3(2.0f, 3.0f, 2.0f));
    ExpectSameShape(*o, *Made(c.shape, Vec3(2.0f, 3.0f, 2.0f), c.motion, Vec3(0.0f)));
    EXPECT_EQ(o->World(), c.inWorld ? &world : nullptr);
  }
}

// A sensor that a body's walk squashes every frame: resized in place, its trigger contact with what
// it touches began once and goes on (built anew it would begin again each step).
TEST(PhysicsObjectScale, AResizedTriggerKeepsItsContacts) {
  PhysicsWorld world;
  world.SetGravity(Vec3(0.0f));
  ShapeDesc sphere;
  sphere.kind = ShapeKind::Sphere;
  sphere.radius = 0.5f;
  auto sensor = Made(sphere, Vec3(1.0f), Motion::Fixed, Vec3(0.0f));
  sensor->SetTrigger(true);
  world.Add(*sensor);
  ShapeDesc box;
  box.size = Vec3(0.1f);
  auto piece = Made(box, Vec3(1.0f), Motion::Simulated, Vec3(0.45f, 0.0f, 0.0f));
  int bodyKey = 0;
  piece->SetOwners(nullptr, &bodyKey);
  world.Add(*piece);
  int begun = 0;
  for (int step = 0; step < 40; ++step) {
    float squash = 1.0f + 0.05f * std::sin(float(step));
    sensor->SetShapeScale(Vec3(squash, 1.0f / squash, squash));
    world.Step(Step);
    begun += int(world.BegunTriggerContacts().size());
  }
  EXPECT_EQ(begun, 1);
}

// An object that grows in place reaches into grid cells around its own: queries there find it.
TEST(PhysicsObjectScale, QueriesFindAnObjectGrownInPlaceAcrossTheGridsCells) {
  PhysicsWorld world;
  ShapeDesc sphere;
  sphere.kind = ShapeKind::Sphere;
  sphere.radius = 0.1f;
  auto o = Made(sphere, Vec3(1.0f), Motion::Fixed, Vec3(1.19f, 0.0f, 0.0f));
  world.Add(*o);
  // Objects in cells of their own far away: a query walks the cells around it, not every cell.
  std::vector<std::unique_ptr<PhysicsObject>> others;
  for (int i = 0; i < 40; ++i) {
    others.push_back(Made(sphere, Vec3(1.0f), Motion::Fixed, Vec3(10.0f + 2.0f * float(i), 0.0f, 0.0f)));
    world.Add(*others.back());
  }
  o->SetShapeScale(Vec3(3.0f));
  std::vector<PhysicsObject*> hits;
  EXPECT_EQ(world.OverlapSphere(Vec3(1.19f + 0.28f, 0.0f, 0.0f), 0.01f, AllLayers, hits), 1);
  EXPECT_EQ(world.OverlapSphere(Vec3(1.19f - 0.28f, 0.0f, 0.0f), 0.01f, AllLayers, hits), 1);
}

}  // namespace
}  // namespace crumble::host
