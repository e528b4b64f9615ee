/*
 * Forwards a body's settings and motion calls to the physics object of the first enabled collider
 * on the same game object. Settings are stored here first and then pushed by Apply, so they keep
 * their values while no collider is in a world. Motion calls store nothing here: they go straight
 * to the physics object and are dropped when there is no collider. The collider is looked up again
 * on each call, so no pointer to it can go stale between calls.
 */
#include "host/physics/rigid_body.h"

#include "host/component_registry.h"
#include "host/physics/collider.h"
#include "host/physics/physics_scene.h"
#include "host/scene_object.h"

namespace crumble::host {

Collider* RigidBody::PrimaryCollider() const {
  // Called on every change of a body's settings: no list of the colliders is made for it.
  return GameObject().FindComponent<Collider>([](const Collider& c) { return c.Enabled(); });
}

// Null when the game object has no enabled collider. A non-null object may still be outside a
// world, which is why the pose getters also check World().
PhysicsObject* RigidBody::Object() const {
  Collider* c = PrimaryCollider();
  return c ? &c->Object() : nullptr;
}

void RigidBody::Apply() {
  // Out of the world the settings wait: the collider reads them all when it enters.
  if (Collider* c = PrimaryCollider(); c && c->IsInWorld()) c->Configure();
}

void RigidBody::SetMass(float mass) {
  mass_ = mass;
  Apply();
}

void RigidBody::SetIsKinematic(bool kinematic) {
  kinematic_ = kinematic;
  Apply();
}

void RigidBody::SetInterpolation(RigidBodyInterpolation interpolation) {
  interpolation_ = interpolation;
  Apply();
}

void RigidBody::SetDetectCollisions(bool detect) {
  detectCollisions_ = detect;
  Apply();
}

void RigidBody::SetUseGravity(bool use) {
  useGravity_ = use;
  Apply();
}

void RigidBody::SetDrag(float drag) {
  drag_ = drag;
  Apply();
}

void RigidBody::SetAngularDrag(float drag) {
  angularDrag_ = drag;
  Apply();
}

// Stores all three flags before one Apply. The single-axis setters come through here with the
// other two flags unchanged: with x already frozen, freezing y passes (true, true, false).
void RigidBody::SetFreezeRotation(bool x, bool y, bool z) {
  freeze_[0] = x;
  freeze_[1] = y;
  freeze_[2] = z;
  Apply();
}

Vec3 RigidBody::Velocity() const {
  PhysicsObject* o = Object();
  return o && o->IsSimulated() ? o->Velocity() : Vec3(0.0f);
}

void RigidBody::SetVelocity(Vec3 velocity) {
  if (PhysicsObject* o = Object()) o->SetVelocity(velocity);
}

Vec3 RigidBody::AngularVelocity() const {
  PhysicsObject* o = Object();
  return o && o->IsSimulated() ? o->AngularVelocity() : Vec3(0.0f);
}

void RigidBody::SetAngularVelocity(Vec3 angularVelocity) {
  if (PhysicsObject* o = Object()) o->SetAngularVelocity(angularVelocity);
}

// The world's pose wins over the transform's, because an interpolated transform shows a blend of
// the last two steps rather than where the body is.
Vec3 RigidBody::Position() const {
  PhysicsObject* o = Object();
  return o && o->World() ? o->Position() : GetTransform().Position();
}

Quat RigidBody::Rotation() const {
  PhysicsObject* o = Object();
  return o && o->World() ? o->Rotation() : GetTransform().Rotation();
}

void RigidBody::SetPosition(Vec3 position) {
  Collider* c = PrimaryCollider();
  if (!c || !c->IsInWorld()) return;  // out of the world the transform alone places the object
  // SetPose takes a whole pose, so the current rotation is passed back in. The scene is told
  // afterwards, when the collider already has its new pose.
  c->Object().SetPose(position, c->Object().Rotation());
  PhysicsScene::Of(GameObject().GetEngine()).PlacedByBody(*c);
}

void RigidBody::SetRotation(Quat rotation) {
  Collider* c = PrimaryCollider();
  if (!c || !c->IsInWorld()) return;
  c->Object().SetPose(c->Object().Position(), rotation);
  PhysicsScene::Of(GameObject().GetEngine()).PlacedByBody(*c);
}

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
  if (PhysicsObject* o = Object()) o->AddForce(force, mode);
}

void RigidBody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
  if (PhysicsObject* o = Object()) o->AddExplosionForce(force, position, radius, upwardsModifier, mode);
}

bool RigidBody::IsSleeping() const {
  PhysicsObject* o = Object();
  return o && o->IsSleeping();
}

void RigidBody::WakeUp() {
  if (PhysicsObject* o = Object()) o->WakeUp();
}

// A body added to an object (or removed from it) changes what its colliders and those of its
// children are: tell the ones in the world.
void RigidBody::Awake() {
  for (Collider* c : GameObject().GetComponentsInChildren<Collider>(true))
    if (c->IsInWorld()) c->Configure();
}

void RigidBody::OnDestroy() {
  if (GameObject().IsMarkedForDestroy()) return;  // the colliders go with the object
  // Reached when the body goes but its object stays: the colliders were configured with this body
  // and have to be configured again.
  for (Collider* c : GameObject().GetComponentsInChildren<Collider>(true))
    if (c->IsInWorld()) c->Configure();
}

namespace {

// The registration runs as the initializer of this constant, during static initialization; the
// returned true only gives the constant a value.
const bool registered = [] {
  RegisterEnum<RigidBodyInterpolation>(
      {{"None", RigidBodyInterpolation::None}, {"Interpolate", RigidBodyInterpolation::Interpolate}});
  RegisterComponent<RigidBody>("RigidBody", [](TypeBuilder<RigidBody>& type) {
    // The ranges are stated at registration only. The setters store what they are given, so code
    // that calls them directly has to keep to the same limits.
    type.Setter("Mass", &RigidBody::SetMass, Above(0).AtMost(1e9))
        .Setter("IsKinematic", &RigidBody::SetIsKinematic)
        .Setter("Interpolation", &RigidBody::SetInterpolation)
        .Setter("DetectCollisions", &RigidBody::SetDetectCollisions)
        .Setter("UseGravity", &RigidBody::SetUseGravity)
        .Setter("Drag", &RigidBody::SetDrag, Between(0, 1e6))
        .Setter("AngularDrag", &RigidBody::SetAngularDrag, Between(0, 1e6))
        .Setter("FreezeRotationX", &RigidBody::SetFreezeRotationX)
        .Setter("FreezeRotationY", &RigidBody::SetFreezeRotationY)
        .Setter("FreezeRotationZ", &RigidBody::SetFreezeRotationZ);
  });
  return true;
}();

}  // namespace

}  // namespace crumble::host
