#include "host/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/physics/box_collider.h"
#include "host/physics/capsule_collider.h"
#include "host/physics/physics_scene.h"
#include "host/physics/rigid_body.h"
#include "host/physics/sphere_collider.h"
#include "host/scene_object.h"

namespace crumble::host {

namespace {

// A scale read from a world matrix (the lengths of its axes) wobbles in its last bits as the object
// turns: a body turning on the spot reads 1.0000001 one step and 0.99999994 the next. Rebuilding the
// shape for that would take the object out of the world and back every step (its contacts, its
// broadphase entry and a wake of everything around it). The tolerance is relative, so a shape never
// differs from what is drawn by more than this fraction of its size.
constexpr float ScaleTolerance = 1e-4f;

bool ScaleChanged(Vec3 built, Vec3 now) {
  for (int axis = 0; axis < 3; ++axis) {
    float limit = ScaleTolerance * std::max(std::fabs(built[axis]), std::fabs(now[axis]));
    if (!(std::fabs(now[axis] - built[axis]) <= limit)) return true;
  }
  return false;
}

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
  if (scene_) scene_->Leave(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  trigger_ = trigger;
  if (scene_) Configure();
}

void Collider::SetCenter(Vec3 center) {
  desc_.center = center;
  shapeDirty_ = true;
  if (scene_) Configure();
}

void Collider::SetShapeDesc(const ShapeDesc& desc) {
  desc_ = desc;
  shapeDirty_ = true;
  if (scene_) Configure();
}

RigidBody* Collider::AttachedRigidBody() const { return GameObject().GetComponentInParent<RigidBody>(); }

void Collider::OnEnable() { PhysicsScene::Of(GameObject().GetEngine()).Enter(*this); }

void Collider::OnDisable() {
  if (scene_) scene_->Leave(*this);
}

void Collider::OnDestroy() {
  if (scene_) scene_->Leave(*this);
}

void Collider::Configure() {
  Transform& t = GetTransform();
  Vec3 scale = t.LossyScale();
  if (shapeDirty_ || ScaleChanged(builtScale_, scale)) {
    BuildShape(object_, scale);
    builtScale_ = scale;
    shapeDirty_ = false;
  }
  RigidBody* body = AttachedRigidBody();
  object_.SetOwners(this, body);
  object_.SetLayer(GameObject().Layer());
  object_.SetTrigger(trigger_);
  bool drives = body && &body->GameObject() == &GameObject() && body->PrimaryCollider() == this;
  if (drives) {
    object_.SetMotion(body->kinematic_ ? Motion::Fixed : Motion::Simulated);
    object_.SetMass(body->mass_);
    object_.SetUseGravity(body->useGravity_);
    object_.SetDamping(body->drag_, body->angularDrag_);
    object_.SetFreezeRotation(body->freeze_[0], body->freeze_[1], body->freeze_[2]);
    object_.SetInterpolate(body->interpolation_ == RigidBodyInterpolation::Interpolate);
    object_.SetDetectCollisions(body->detectCollisions_);
  } else {
    object_.SetMotion(Motion::Fixed);
    object_.SetInterpolate(false);
    object_.SetDetectCollisions(true);
  }
  // Out of the world the transform is where the object is; in it, the transform is followed only
  // once something else moved it (a body may have moved on since it last wrote its transform).
  if (!IsInWorld() || t.Version() != followedVersion_) {
    object_.SetPose(t.Position(), t.Rotation());
    followedVersion_ = t.Version();
  }
}

void Collider::FollowObject() {
  Transform& t = GetTransform();
  if (GameObject().Layer() != object_.Layer()) object_.SetLayer(GameObject().Layer());
  Vec3 scale = t.LossyScale();
  if (ScaleChanged(builtScale_, scale)) {
    RescaleShape(object_, scale);
    builtScale_ = scale;
  }
  if (t.Version() != followedVersion_) {
    object_.SetPose(t.Position(), t.Rotation());
    followedVersion_ = t.Version();
  }
}

// --- The shapes ------------------------------------------------------------------------------

BoxCollider::BoxCollider() {
  ShapeDesc desc;
  desc.kind = ShapeKind::Box;
  SetShapeDesc(desc);
}

void BoxCollider::SetSize(Vec3 size) {
  ShapeDesc desc = GetShapeDesc();
  if (desc.size == size) return;
  desc.size = size;
  SetShapeDesc(desc);
}

SphereCollider::SphereCollider() {
  ShapeDesc desc;
  desc.kind = ShapeKind::Sphere;
  desc.radius = 0.5f;
  SetShapeDesc(desc);
}

void SphereCollider::SetRadius(float radius) {
  ShapeDesc desc = GetShapeDesc();
  desc.radius = radius;
  SetShapeDesc(desc);
}

CapsuleCollider::CapsuleCollider() {
  ShapeDesc desc;
  desc.kind = ShapeKind::Capsule;
  desc.radius = 0.5f;
  desc.height = 2.0f;
  desc.axis = 1;
  SetShapeDesc(desc);
}

void CapsuleCollider::SetRadius(float radius) {
  ShapeDesc desc = GetShapeDesc();
  desc.radius = radius;
  SetShapeDesc(desc);
}

void CapsuleCollider::SetHeight(float height) {
  ShapeDesc desc = GetShapeDesc();
  desc.height = height;
  SetShapeDesc(desc);
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) throw std::out_of_range("CapsuleCollider::SetDirection: the axis must be 0, 1 or 2");
  ShapeDesc desc = GetShapeDesc();
  desc.axis = axis;
  SetShapeDesc(desc);
}

namespace {

const bool registered = [] {
  RegisterComponent<BoxCollider>("BoxCollider", [](TypeBuilder<BoxCollider>& type) {
    type.Setter("Size", &BoxCollider::SetSize, Between(0, 1e5))
        .Setter("Center", &Collider::SetCenter, Between(-1e6, 1e6))
        .Setter("IsTrigger", &Collider::SetIsTrigger);
  });
  RegisterComponent<SphereCollider>("SphereCollider", [](TypeBuilder<SphereCollider>& type) {
    type.Setter("Radius", &SphereCollider::SetRadius, Between(0, 1e5))
        .Setter("Center", &Collider::SetCenter, Between(-1e6, 1e6))
        .Setter("IsTrigger", &Collider::SetIsTrigger);
  });
  RegisterComponent<CapsuleCollider>("CapsuleCollider", [](TypeBuilder<CapsuleCollider>& type) {
    type.Setter("Radius", &CapsuleCollider::SetRadius, Between(0, 1e5))
        .Setter("Height", &CapsuleCollider::SetHeight, Between(0, 1e5))
        .Setter("Direction", &CapsuleCollider::SetDirection, Between(0, 2))
        .Setter("Center", &Collider::SetCenter, Between(-1e6, 1e6))
        .Setter("IsTrigger", &Collider::SetIsTrigger);
  });
  return true;
}();

}  // namespace

}  // namespace crumble::host
