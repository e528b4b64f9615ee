#include "host/physics/character_movement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <btBulletDynamicsCommon.h>

#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/physics/bullet_convert.h"
#include "host/physics/capsule_collider.h"
#include "host/physics/physics_scene.h"
#include "host/scene_object.h"

namespace crumble::host {

namespace {

constexpr float Huge = 1e30f;
/// The gap kept between the capsule and what it touches, so that the next sweep starts free.
constexpr float Skin = 0.001f;
constexpr int MaxSlides = 4;
constexpr int MaxDepenetrations = 4;
constexpr int DepenetrationInterval = 8;
const Vec3 Up(0.0f, 1.0f, 0.0f);

const bool registered = RegisterComponent<CharacterMovement>("CharacterMovement", [](auto& type) {
  type.Field("MaxWalkSpeed", &CharacterMovement::MaxWalkSpeed, 0.0f, Huge)
      .Field("MaxAcceleration", &CharacterMovement::MaxAcceleration, 0.0f, Huge)
      .Field("BrakingDeceleration", &CharacterMovement::BrakingDeceleration, 0.0f, Huge)
      .Field("Gravity", &CharacterMovement::Gravity, 0.0f, Huge)
      .Field("MaxFallSpeed", &CharacterMovement::MaxFallSpeed, 1e-3f, Huge)
      .Field("RotationRate", &CharacterMovement::RotationRate, 0.0f, Huge)
      .Field("StepHeight", &CharacterMovement::StepHeight, 0.0f, Huge)
      .Field("StepHeightRadiusFactor", &CharacterMovement::StepHeightRadiusFactor, 0.0f, Huge)
      .Field("WalkableSlope", &CharacterMovement::WalkableSlope, 0.0f, 89.0f)
      .Field("BlockingLayers", &CharacterMovement::BlockingLayers)
      .Setter("Radius", &CharacterMovement::SetRadius)
      .Setter("Height", &CharacterMovement::SetHeight);
});

bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float YawOf(Quat rotation) {
  Vec3 forward = rotation * Vec3(0, 0, 1);
  return std::atan2(forward.x, forward.z);
}

Quat YawRotation(float yaw) { return glm::angleAxis(yaw, Up); }

}  // namespace

// A closest-hit sweep that sees only what blocks this capsule, and only surfaces it moves into:
// a surface the move leaves or slides along (the ground under a walk) is no hit.
struct CharacterMovement::Sweep : btCollisionWorld::ClosestConvexResultCallback {
  Sweep(const CharacterMovement& owner, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), owner(owner), motion(to - from) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(uint32_t(proxy->m_collisionFilterGroup) & owner.BlockingLayers)) return false;
    return owner.Blocks(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    btVector3 normal = normalInWorldSpace
                           ? result.m_hitNormalLocal
                           : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (normal.dot(motion) >= btScalar(-1e-6) * motion.length()) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }

  struct Hit {
    Vec3 normal{0.0f};
    Vec3 point{0.0f};
  };

  const CharacterMovement& owner;
  btVector3 motion;
};

namespace {
// Collects how far the capsule must move to leave what it overlaps.
struct PenetrationProbe : btCollisionWorld::ContactResultCallback {
  PenetrationProbe(const btCollisionObject& probe, std::function<bool(const btBroadphaseProxy*)> accept)
      : probe(probe), accept(std::move(accept)) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override { return accept(proxy); }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    btScalar depth = -point.getDistance();
    if (depth <= 0) return 0;
    // The normal points from the second object to the first.
    btVector3 away = a->getCollisionObject() == &probe ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
    Vec3 push = FromBullet(away) * float(depth);
    // Several contacts with the same wall push once, not once each: keep the largest per axis.
    for (int i = 0; i < 3; ++i) {
      if (push[i] > 0)
        largest[i] = std::max(largest[i], push[i]);
      else
        smallest[i] = std::min(smallest[i], push[i]);
    }
    touched = true;
    return 0;
  }

  Vec3 Push() const { return largest + smallest; }

  const btCollisionObject& probe;
  std::function<bool(const btBroadphaseProxy*)> accept;
  Vec3 largest{0.0f};
  Vec3 smallest{0.0f};
  bool touched = false;
};
}  // namespace

CharacterMovement::CharacterMovement() : probe_(std::make_unique<btCollisionObject>()) { ApplyCapsuleSize(); }

CharacterMovement::~CharacterMovement() = default;

void CharacterMovement::SetRadius(float radius) {
  if (!(radius >= 1e-3f && radius <= Huge)) throw std::invalid_argument("the capsule's radius must be at least 0.001");
  radius_ = radius;
  ApplyCapsuleSize();
}

void CharacterMovement::SetHeight(float height) {
  if (!(height >= 0.0f && height <= Huge)) throw std::invalid_argument("the capsule's height must be at least 0");
  height_ = height;
  ApplyCapsuleSize();
}

float CharacterMovement::EffectiveStepHeight() const { return std::max(StepHeight, StepHeightRadiusFactor * radius_); }

void CharacterMovement::ApplyCapsuleSize() {
  float total = std::max(height_, 2.0f * radius_);
  shape_ = std::make_unique<btCapsuleShape>(radius_, total - 2.0f * radius_);
  probe_->setCollisionShape(shape_.get());
  needsDepenetration_ = true;
  if (collider_) {
    collider_->SetRadius(radius_);
    collider_->SetHeight(total);
    collider_->SetCenter(Vec3(0.0f, 0.5f * total, 0.0f));
  }
}

void CharacterMovement::SetMovementDirection(Vec3 direction) {
  movementDirection_ = IsFinite(direction) ? direction : Vec3(0.0f);
}

void CharacterMovement::Teleport(Vec3 position) {
  position_ = previousPosition_ = position;
  floorHeight_ = position.y;
  grounded_ = false;
  needsDepenetration_ = true;
  WriteTransform(position_, rotation_);
}

void CharacterMovement::Awake() {
  collider_ = GetComponent<CapsuleCollider>();
  if (!collider_) collider_ = GameObject().AddComponent<CapsuleCollider>();
  ApplyCapsuleSize();
  AdoptTransformIfMoved();
  // Once, for the component's life: while it is disabled the drawn pose stays where it is.
  GameObject().GetEngine().OnFixedStepsDone.Subscribe(GetLifetime(), [this] {
    if (IsActiveAndEnabled()) PlaceDrawn();
  });
}

void CharacterMovement::AdoptTransformIfMoved() {
  const Transform& t = GetTransform();
  if (placed_ && t.Version() == writtenVersion_) return;
  placed_ = true;
  position_ = previousPosition_ = t.Position();
  rotation_ = previousRotation_ = YawRotation(YawOf(t.Rotation()));
  writtenVersion_ = t.Version();
  floorHeight_ = position_.y;
  grounded_ = false;
  needsDepenetration_ = true;
}

bool CharacterMovement::Blocks(const btCollisionObject& object) const {
  if (&object == probe_.get()) return false;
  const auto* physics = static_cast<const PhysicsObject*>(object.getUserPointer());
  if (!physics) return true;
  if (collider_ && physics == &collider_->Object()) return false;
  return !physics->IsTrigger() && physics->DetectCollisions();
}

void CharacterMovement::FixedUpdate() {
  float dt = FixedDeltaTime();
  PhysicsScene& scene = PhysicsScene::Of(GameObject().GetEngine());
  scene.FollowMovedObjects();
  AdoptTransformIfMoved();
  previousPosition_ = position_;
  previousRotation_ = rotation_;
  UpdateVelocity(dt);
  // Only a change of size or place, or a box appearing, puts the capsule inside something: look
  // after those, and every few steps for the rest.
  if (needsDepenetration_ || ++stepsSinceDepenetration_ >= DepenetrationInterval) {
    Depenetrate(scene.World());
    needsDepenetration_ = false;
    stepsSinceDepenetration_ = 0;
  }
  Move(scene.World(), dt);
  Turn(dt);
  // The colliders follow the simulated pose; the drawn pose comes after the fixed steps.
  WriteTransform(position_, rotation_);
}

void CharacterMovement::UpdateVelocity(float dt) {
  Vec3 wish(movementDirection_.x, 0.0f, movementDirection_.z);
  float length = glm::length(wish);
  if (length > 1.0f) wish /= length;
  Vec3 target = wish * MaxWalkSpeed;
  Vec3 horizontal(velocity_.x, 0.0f, velocity_.z);
  float rate = length > 1e-6f ? MaxAcceleration : BrakingDeceleration;
  Vec3 change = target - horizontal;
  float changeLength = glm::length(change);
  float maxChange = rate * dt;
  if (changeLength > maxChange) change *= maxChange / changeLength;
  horizontal += change;
  float vertical = grounded_ ? 0.0f : std::max(velocity_.y - Gravity * dt, -MaxFallSpeed);
  velocity_ = Vec3(horizontal.x, vertical, horizontal.z);
}

float CharacterMovement::SweepFraction(PhysicsWorld& world, Vec3 from, Vec3 delta, Vec3* hitNormal,
                                       Vec3* hitPoint) const {
  float length = glm::length(delta);
  if (length < 1e-7f) return 1.0f;
  Vec3 lift(0.0f, 0.5f * std::max(height_, 2.0f * radius_), 0.0f);
  btTransform start(btQuaternion::getIdentity(), ToBullet(from + lift));
  btTransform end(btQuaternion::getIdentity(), ToBullet(from + lift + delta));
  Sweep sweep(*this, start.getOrigin(), end.getOrigin());
  world.Bullet().convexSweepTest(shape_.get(), start, end, sweep, 0);
  if (!sweep.hasHit()) return 1.0f;
  if (hitNormal) *hitNormal = FromBullet(sweep.m_hitNormalWorld);
  if (hitPoint) *hitPoint = FromBullet(sweep.m_hitPointWorld);
  return std::max(0.0f, float(sweep.m_closestHitFraction) - Skin / length);
}

void CharacterMovement::Depenetrate(PhysicsWorld& world) {
  Vec3 lift(0.0f, 0.5f * std::max(height_, 2.0f * radius_), 0.0f);
  auto accept = [this](const btBroadphaseProxy* proxy) {
    if (!(uint32_t(proxy->m_collisionFilterGroup) & BlockingLayers)) return false;
    return Blocks(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  };
  for (int i = 0; i < MaxDepenetrations; ++i) {
    probe_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(position_ + lift)));
    PenetrationProbe probe(*probe_, accept);
    world.Bullet().contactTest(probe_.get(), probe);
    Vec3 push = probe.Push();
    if (!probe.touched || glm::length(push) < 1e-5f) return;
    position_ += push * 1.01f;
    // Pushed up out of the ground is standing on it.
    if (push.y > 0.0f && velocity_.y < 0.0f) velocity_.y = 0.0f;
  }
}

Vec3 CharacterMovement::SlideAcross(PhysicsWorld& world, Vec3 from, Vec3 delta, bool& blocked) {
  Vec3 position = from;
  Vec3 remaining = delta;
  for (int i = 0; i < MaxSlides && glm::length(remaining) > 1e-6f; ++i) {
    Vec3 normal(0.0f);
    float free = SweepFraction(world, position, remaining, &normal);
    position += remaining * free;
    if (free >= 1.0f) break;
    blocked = true;
    remaining *= 1.0f - free;
    // Walls are slid along horizontally: the slanted normal of a box edge would lift the capsule,
    // which is the step's job.
    Vec3 wall(normal.x, 0.0f, normal.z);
    float wallLength = glm::length(wall);
    if (wallLength < 1e-4f) break;
    wall /= wallLength;
    remaining -= glm::dot(remaining, wall) * wall;
    float into = glm::dot(velocity_, wall);
    if (into < 0.0f) velocity_ -= into * wall;
  }
  return position;
}

void CharacterMovement::Move(PhysicsWorld& world, float dt) {
  // The plain move first; only a move that met something is tried again with a step up, and a
  // step that would climb more than a step is made again without one.
  Vec3 position = position_, velocity = velocity_;
  bool grounded = grounded_;
  float floor = floorHeight_;
  auto restore = [&] {
    position_ = position;
    velocity_ = velocity;
    grounded_ = grounded;
    floorHeight_ = floor;
  };
  bool blocked = false;
  TryMove(world, dt, false, blocked);
  if (!blocked || !grounded || EffectiveStepHeight() <= 0.0f) return;
  restore();
  if (TryMove(world, dt, true, blocked)) return;
  restore();
  TryMove(world, dt, false, blocked);
}

bool CharacterMovement::TryMove(PhysicsWorld& world, float dt, bool stepping, bool& blocked) {
  Vec3 position = position_;
  Vec3 velocityBefore = velocity_;
  float step = grounded_ ? EffectiveStepHeight() : 0.0f;
  float risen = 0.0f;
  if (stepping) {
    risen = step * SweepFraction(world, position, Up * step, nullptr);
    position.y += risen;
  }
  Vec3 across(velocity_.x * dt, 0.0f, velocity_.z * dt);
  position = SlideAcross(world, position, across, blocked);

  float fall = velocity_.y < 0.0f ? -velocity_.y * dt : 0.0f;
  float down = risen + step + fall;
  Sweep::Hit hit;
  float free = SweepFraction(world, position, -Up * down, &hit.normal, &hit.point);
  float walkable = std::cos(glm::radians(WalkableSlope));
  // What is under the lower half of the capsule holds it (a box's edge as well as its top), as
  // long as it is no higher above the floor it stood on than a step.
  bool supports = free < 1.0f && hit.normal.y > 0.05f;
  bool tooHigh = supports && grounded_ && hit.point.y - floorHeight_ > step + 1e-3f;
  if (tooHigh) {
    if (stepping) {
      velocity_ = velocityBefore;
      return false;
    }
    supports = false;
  }
  if (supports) {
    position.y -= down * free;
    grounded_ = true;
    velocity_.y = 0.0f;
    if (hit.normal.y >= walkable - 1e-4f) floorHeight_ = hit.point.y;
  } else if (free < 1.0f) {
    // A wall under it: slide down along it, airborne.
    position.y -= down * free;
    Vec3 rest = -Up * (down * (1.0f - free));
    rest -= glm::dot(rest, hit.normal) * hit.normal;
    position += rest * SweepFraction(world, position, rest, nullptr);
    grounded_ = false;
  } else {
    // Nothing to stand on within a step: walked off an edge (or falling on).
    position.y -= risen + fall;
    grounded_ = false;
  }
  position_ = position;
  return true;
}

void CharacterMovement::Turn(float dt) {
  Vec3 heading(velocity_.x, 0.0f, velocity_.z);
  Vec3 wish(movementDirection_.x, 0.0f, movementDirection_.z);
  if (RotationRate <= 0.0f || glm::length(wish) < 1e-6f || glm::length(heading) < 1e-3f) return;
  float current = YawOf(rotation_);
  float target = std::atan2(heading.x, heading.z);
  float difference = std::remainder(target - current, 2.0f * glm::pi<float>());
  float maxTurn = glm::radians(RotationRate) * dt;
  rotation_ = YawRotation(current + std::clamp(difference, -maxTurn, maxTurn));
}

void CharacterMovement::PlaceDrawn() {
  AdoptTransformIfMoved();
  const Clock& clock = GameObject().GetEngine().GetClock();
  float step = clock.FixedDeltaTime();
  float alpha = step > 0.0f ? std::clamp((clock.Time() - clock.FixedTime()) / step, 0.0f, 1.0f) : 1.0f;
  WriteTransform(glm::mix(previousPosition_, position_, alpha), glm::slerp(previousRotation_, rotation_, alpha));
}

void CharacterMovement::WriteTransform(Vec3 position, Quat rotation) {
  Transform& t = GetTransform();
  t.SetPositionAndRotation(position, rotation);
  writtenVersion_ = t.Version();
}

}  // namespace crumble::host
