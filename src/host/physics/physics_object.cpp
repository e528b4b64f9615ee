#include "host/physics/physics_object.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/physics/box_set.h"
#include "host/physics/box_set_collision.h"
#include "host/physics/bullet_convert.h"
#include "host/physics/physics_world.h"

namespace crumble::host {

namespace {

// Bullet's damping is the fraction of velocity lost per second; the game authors drag as
// v' = -drag · v. Both lose the same velocity over one fixed step of this length.
constexpr float DampingStep = 0.02f;

float DragToDamping(float drag) {
  if (!(drag > 0.0f)) return 0.0f;
  float keptPerStep = 1.0f / (1.0f + drag * DampingStep);
  return std::clamp(1.0f - std::pow(keptPerStep, 1.0f / DampingStep), 0.0f, 1.0f);
}

std::unique_ptr<btCollisionShape> MakeCore(ShapeKind kind, Vec3 halfExtents, float radius, float halfSegment,
                                           int axis) {
  switch (kind) {
    case ShapeKind::Box:
      // Bullet keeps the box's margin below a tenth of its smallest half size, so a 0.1 m voxel
      // box gets a 5 mm margin rather than the 4 cm default.
      return std::make_unique<btBoxShape>(ToBullet(halfExtents));
    case ShapeKind::Sphere: return std::make_unique<btSphereShape>(radius);
    case ShapeKind::Capsule:
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, 2.0f * halfSegment);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, 2.0f * halfSegment);
      return std::make_unique<btCapsuleShape>(radius, 2.0f * halfSegment);
  }
  throw std::invalid_argument("PhysicsObject::SetShape: unknown shape kind");
}

}  // namespace

PhysicsObject::PhysicsObject() {
  shapeCore_ = MakeCore(ShapeKind::Box, halfExtents_, 0.0f, 0.0f, 1);
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shapeCore_.get(), btVector3(0, 0, 0));
  body_ = std::make_unique<btRigidBody>(info);
  body_->setUserPointer(this);
  smallestHalfSize_ = 0.5f;
  ApplyMotionSettings();
}

PhysicsObject::~PhysicsObject() {
  if (world_) world_->Remove(*this);
}

void PhysicsObject::Refile() {
  // Bullet files an object by its shape, flags and filter when it enters; re-enter to change them.
  if (PhysicsWorld* world = world_) {
    world->Remove(*this);
    world->Add(*this);
  }
}

void PhysicsObject::SizeShape(const ShapeDesc& shape, Vec3 scale) {
  shape_ = shape;
  scale_ = glm::abs(scale);
  int axis = std::clamp(shape.axis, 0, 2);
  shape_.axis = axis;
  halfExtents_ = Vec3(0.0f);
  radius_ = 0.0f;
  halfSegment_ = 0.0f;
  switch (shape.kind) {
    case ShapeKind::Box:
      halfExtents_ = glm::abs(shape.size) * scale_ * 0.5f;
      smallestHalfSize_ = std::min({halfExtents_.x, halfExtents_.y, halfExtents_.z});
      break;
    case ShapeKind::Sphere:
      radius_ = std::fabs(shape.radius) * std::max({scale_.x, scale_.y, scale_.z});
      halfExtents_ = Vec3(radius_);
      smallestHalfSize_ = radius_;
      break;
    case ShapeKind::Capsule:
      radius_ = std::fabs(shape.radius) * std::max(scale_[(axis + 1) % 3], scale_[(axis + 2) % 3]);
      halfSegment_ = std::max(0.0f, std::fabs(shape.height) * scale_[axis] * 0.5f - radius_);
      halfExtents_ = Vec3(radius_);
      halfExtents_[axis] += halfSegment_;
      smallestHalfSize_ = radius_;
      break;
  }
  offset_ = shape.center * scale_;
}

void PhysicsObject::SetShape(const ShapeDesc& shape, Vec3 scale) {
  PhysicsWorld* world = world_;
  if (world) world->Remove(*this);

  SizeShape(shape, scale);
  int axis = shape_.axis;
  auto core = MakeCore(shape_.kind, halfExtents_, radius_, halfSegment_, axis);
  std::unique_ptr<btCompoundShape> wrapper;
  if (offset_ != Vec3(0.0f)) {
    wrapper = std::make_unique<btCompoundShape>(false, 1);
    wrapper->addChildShape(btTransform(btQuaternion::getIdentity(), ToBullet(offset_)), core.get());
  }
  body_->setCollisionShape(wrapper ? static_cast<btCollisionShape*>(wrapper.get()) : core.get());
  shapeOffset_ = std::move(wrapper);
  shapeCore_ = std::move(core);
  boxes_.reset();  // after the shape that referred to it
  ApplyMotionSettings();

  if (world) world->Add(*this);
}

void PhysicsObject::SetShapeScale(Vec3 scale) {
  if (boxes_) return;  // a box set's boxes are in world units
  // In place: a fixed box or sphere in a world, whose offset stays zero or non-zero (the same Bullet
  // shapes). Anything else is built anew.
  bool offCentre = shape_.center * glm::abs(scale) != Vec3(0.0f);
  bool inPlace = world_ && !IsSimulated() && (shape_.kind == ShapeKind::Box || shape_.kind == ShapeKind::Sphere) &&
                 offCentre == (shapeOffset_ != nullptr);
  if (!inPlace) {
    SetShape(shape_, scale);
    return;
  }
  SizeShape(shape_, scale);
  if (shape_.kind == ShapeKind::Box) {
    // The steps of btBoxShape's constructor, so that the box is what a new one would be to the
    // last bit: the default margin, the dimensions inside it, then a margin fitted to a small box.
    auto& box = static_cast<btBoxShape&>(*shapeCore_);
    btVector3 half = ToBullet(halfExtents_);
    box.setMargin(CONVEX_DISTANCE_MARGIN);
    box.setImplicitShapeDimensions(half - btVector3(1, 1, 1) * box.getMargin());
    box.setSafeMargin(half);
  } else {
    static_cast<btSphereShape&>(*shapeCore_).setUnscaledRadius(radius_);
  }
  if (shapeOffset_) shapeOffset_->updateChildTransform(0, btTransform(btQuaternion::getIdentity(), ToBullet(offset_)));
  // The contacts found for the old size go (the pairs stay); trigger contacts go on.
  btDiscreteDynamicsWorld& bullet = world_->Bullet();
  if (btBroadphaseProxy* proxy = body_->getBroadphaseHandle())
    bullet.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, bullet.getDispatcher());
  world_->UpdateBounds(*this);
}

void PhysicsObject::MakeBoxSet(Vec3 boxSize) {
  PhysicsWorld* world = world_;
  if (world) world->Remove(*this);
  auto boxes = std::make_unique<BoxSet>(glm::abs(boxSize) * 0.5f);
  std::unique_ptr<btCollisionShape> shape = MakeBoxSetShape(*boxes);
  body_->setCollisionShape(shape.get());
  shapeOffset_.reset();
  shapeCore_ = std::move(shape);
  boxes_ = std::move(boxes);
  shape_ = ShapeDesc{};
  shape_.size = glm::abs(boxSize);
  scale_ = Vec3(1.0f);
  halfExtents_ = boxes_->HalfExtents();
  radius_ = 0.0f;
  halfSegment_ = 0.0f;
  offset_ = Vec3(0.0f);
  smallestHalfSize_ = std::min({halfExtents_.x, halfExtents_.y, halfExtents_.z});
  motion_ = Motion::Fixed;
  ApplyMotionSettings();
  if (world) world->Add(*this);
}

int PhysicsObject::AddBox(Vec3 center) {
  if (!boxes_) throw std::logic_error("PhysicsObject::AddBox: the object is not a box set");
  int box = boxes_->Add(center);
  if (world_) world_->BoxAdded(*this, box);
  return box;
}

bool PhysicsObject::RemoveBox(int box) {
  if (!boxes_ || !boxes_->Contains(box)) return false;
  Vec3 center = boxes_->CenterOf(box);
  boxes_->Remove(box);
  if (world_)
    world_->BoxRemoved(*this, Aabb::FromMinMax(center - boxes_->HalfExtents(), center + boxes_->HalfExtents()));
  return true;
}

int PhysicsObject::RemoveBoxes(std::span<const int> boxes) {
  if (!boxes_) return 0;
  std::vector<Vec3> centers;
  centers.reserve(boxes.size());
  for (int box : boxes) {
    if (!boxes_->Contains(box)) continue;
    centers.push_back(boxes_->CenterOf(box));
    boxes_->Remove(box);
  }
  if (world_) world_->BoxesRemoved(*this, centers);
  return int(centers.size());
}

void PhysicsObject::SetMotion(Motion motion) {
  if (motion_ == motion) return;
  if (boxes_ && motion == Motion::Simulated)
    throw std::logic_error("PhysicsObject::SetMotion: a box set is always fixed");
  PhysicsWorld* world = world_;
  if (world) world->Remove(*this);
  motion_ = motion;
  ApplyMotionSettings();
  if (world) world->Add(*this);
}

void PhysicsObject::SetLayer(int layer) {
  if (layer < 0 || layer >= LayerCount)
    throw std::out_of_range("PhysicsObject::SetLayer: layer " + std::to_string(layer) + " is not in 0..31");
  if (layer_ == layer) return;
  layer_ = layer;
  Refile();
}

void PhysicsObject::SetTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  PhysicsWorld* world = world_;
  if (world) world->Remove(*this);
  trigger_ = trigger;
  ApplyMotionSettings();
  if (world) world->Add(*this);
}

void PhysicsObject::SetDetectCollisions(bool detect) {
  if (detectCollisions_ == detect) return;
  detectCollisions_ = detect;
  Refile();
}

void PhysicsObject::SetOwners(void* userData, const void* bodyKey) {
  userData_ = userData;
  if (bodyKey_ == bodyKey) return;
  bodyKey_ = bodyKey;
  Refile();
}

void PhysicsObject::SetMass(float mass) {
  mass_ = std::max(mass, 1e-4f);
  if (IsSimulated()) ApplyMotionSettings();
}

void PhysicsObject::SetUseGravity(bool use) {
  if (useGravity_ == use) return;
  useGravity_ = use;
  ApplyMotionSettings();
}

void PhysicsObject::SetDamping(float linear, float angular) {
  linearDamping_ = std::max(0.0f, linear);
  angularDamping_ = std::max(0.0f, angular);
  body_->setDamping(DragToDamping(linearDamping_), DragToDamping(angularDamping_));
}

void PhysicsObject::SetFreezeRotation(bool x, bool y, bool z) {
  frozen_[0] = x;
  frozen_[1] = y;
  frozen_[2] = z;
  if (IsSimulated()) {
    ApplyMotionSettings();
    // Spin about a frozen axis stops at once, as it would under the constraint.
    body_->setAngularVelocity(ToBullet(WithoutFrozenSpin(AngularVelocity())));
  }
}

Vec3 PhysicsObject::WithoutFrozenSpin(Vec3 w) const {
  // The frozen axes are the body's own, which are the world's while it turns only about the
  // others (a box frozen about x and z stays upright and turns about y).
  Quat q = Rotation();
  Vec3 local = glm::inverse(q) * w;
  for (int i = 0; i < 3; ++i)
    if (frozen_[i]) local[i] = 0.0f;
  return q * local;
}

void PhysicsObject::ApplyMotionSettings() {
  int flags = body_->getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (trigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (IsSimulated()) {
    btVector3 inertia(0, 0, 0);
    body_->getCollisionShape()->calculateLocalInertia(mass_, inertia);
    // A frozen axis gets no inverse inertia: no torque or contact turns the body about it. (Bullet's
    // angular factor would do the same in the integrator, but its contact solver then lets
    // friction spin a sliding box frozen about x and z, and such boxes never come to rest.)
    for (int i = 0; i < 3; ++i)
      if (frozen_[i]) inertia[i] = 0.0f;
    body_->setMassProps(mass_, inertia);  // clears the static flag; zero inertia means frozen
    body_->updateInertiaTensor();
    body_->setCollisionFlags(flags & ~btCollisionObject::CF_STATIC_OBJECT);
    int bodyFlags = body_->getFlags();
    if (useGravity_) {
      body_->setFlags(bodyFlags & ~BT_DISABLE_WORLD_GRAVITY);
      if (world_) body_->setGravity(ToBullet(world_->Gravity()));
    } else {
      body_->setFlags(bodyFlags | BT_DISABLE_WORLD_GRAVITY);
      body_->setGravity(btVector3(0, 0, 0));
    }
    // Continuous collision only when one step moves the body further than half its smallest size:
    // slower, it can neither pass through a voxel nor sink far into one between two steps.
    body_->setCcdMotionThreshold(smallestHalfSize_);
    body_->setCcdSweptSphereRadius(0.9f * smallestHalfSize_);
  } else {
    body_->setMassProps(0.0f, btVector3(0, 0, 0));  // sets the static flag
    body_->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setCcdMotionThreshold(0.0f);
  }
  body_->setDamping(DragToDamping(linearDamping_), DragToDamping(angularDamping_));
  if (waiting_ || resting_) HoldStill();
}

void PhysicsObject::HoldStill() {
  // No mass: contacts cannot move it, and its velocities stay as they were given for its start.
  body_->setMassProps(0.0f, btVector3(0, 0, 0));
  body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
}

// --- Pose and motion --------------------------------------------------------------------------

Vec3 PhysicsObject::Position() const { return FromBullet(body_->getWorldTransform().getOrigin()); }

Quat PhysicsObject::Rotation() const { return FromBullet(body_->getWorldTransform().getRotation()); }

void PhysicsObject::SetPose(Vec3 position, Quat rotation) {
  btTransform pose(ToBullet(glm::normalize(rotation)), ToBullet(position));
  body_->setWorldTransform(pose);
  body_->setInterpolationWorldTransform(pose);
  previousPosition_ = position;
  previousRotation_ = glm::normalize(rotation);
  restingPoseSaved_ = false;
  if (world_) world_->UpdateBounds(*this);
}

void PhysicsObject::InterpolatedPose(float alpha, Vec3& position, Quat& rotation) const {
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  position = glm::mix(previousPosition_, Position(), alpha);
  rotation = glm::slerp(previousRotation_, Rotation(), alpha);
}

Vec3 PhysicsObject::Velocity() const { return FromBullet(body_->getLinearVelocity()); }

void PhysicsObject::SetVelocity(Vec3 velocity) {
  // Kept while out of a world even for a fixed object: it may enter simulated. A fixed object in a
  // world has no velocity.
  if (!IsSimulated() && world_) return;
  body_->setLinearVelocity(ToBullet(velocity));
  if (world_ && velocity != Vec3(0.0f)) body_->activate(true);
}

Vec3 PhysicsObject::AngularVelocity() const { return FromBullet(body_->getAngularVelocity()); }

void PhysicsObject::SetAngularVelocity(Vec3 radiansPerSecond) {
  if (!IsSimulated() && world_) return;
  body_->setAngularVelocity(ToBullet(WithoutFrozenSpin(radiansPerSecond)));
  if (world_ && radiansPerSecond != Vec3(0.0f)) body_->activate(true);
}

void PhysicsObject::AddForce(Vec3 force, ForceMode mode) {
  if (!world_ || !IsSimulated()) return;
  body_->activate(true);  // forced: a body held still at rest carries Bullet's static flag
  btVector3 f = ToBullet(force);
  switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(f); break;
    case ForceMode::Acceleration: body_->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse:
      // As Bullet's impulse, but kept also while the body waits to start (held with no mass).
      body_->setLinearVelocity(body_->getLinearVelocity() + f * body_->getLinearFactor() / mass_);
      break;
    case ForceMode::VelocityChange:
      body_->setLinearVelocity(body_->getLinearVelocity() + f * body_->getLinearFactor());
      break;
  }
}

void PhysicsObject::AddExplosionForce(float force, Vec3 center, float radius, float upwardsModifier, ForceMode mode) {
  if (!world_ || !IsSimulated()) return;
  Vec3 at = ShapeCenter();
  float distance = glm::length(at - center);
  float falloff = 1.0f;
  if (radius > 0.0f) {
    if (distance >= radius) return;
    falloff = 1.0f - distance / radius;
  }
  Vec3 away = at - (center - Vec3(0.0f, upwardsModifier, 0.0f));
  float length = glm::length(away);
  if (!(length > 1e-6f)) return;  // at the centre itself there is no direction to push in
  AddForce(away / length * (force * falloff), mode);
}

bool PhysicsObject::IsSleeping() const {
  return world_ && IsSimulated() && body_->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsObject::WakeUp() {
  if (world_ && IsSimulated()) body_->activate(true);
}

Aabb PhysicsObject::WorldBounds() const {
  btVector3 lo, hi;
  body_->getCollisionShape()->getAabb(body_->getWorldTransform(), lo, hi);
  return Aabb::FromMinMax(FromBullet(lo), FromBullet(hi));
}

Vec3 PhysicsObject::ShapeCenter() const {
  const btTransform& pose = body_->getWorldTransform();
  return FromBullet(pose * ToBullet(offset_));
}

}  // namespace crumble::host
