// A physics body: it gives the first collider of its object mass and motion. A simulated body is
// moved by gravity, contacts and forces and moves its object's transform after every physics
// step (or, with interpolation, to a pose blended between the last two steps every frame). A
// kinematic body is not simulated: it moves when its transform is moved, or through SetPosition.
// A body without a collider on its object has no presence in the physics world.
// Main thread only; PrimaryCollider() returns a component of the same object, valid until it is
// destroyed.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/physics/force_mode.h"

namespace crumble::host {

class Collider;
class PhysicsObject;

enum class RigidBodyInterpolation { None, Interpolate };

class RigidBody : public Component {
 public:
  // --- Settings ---------------------------------------------------------------------------------
  /// [Units: kg] [Limit: > 0]
  float Mass() const { return mass_; }
  void SetMass(float mass);
  bool IsKinematic() const { return kinematic_; }
  void SetIsKinematic(bool kinematic);
  RigidBodyInterpolation Interpolation() const { return interpolation_; }
  void SetInterpolation(RigidBodyInterpolation interpolation);
  /// Off: the body's collider collides with nothing and touches no trigger.
  bool DetectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool detect);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  /// Linear and angular drag. [Units: 1/s] [Limit: >= 0]
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  /// Rotation constraints: no turning about the body's own x, y or z axis.
  bool FreezeRotationX() const { return freeze_[0]; }
  bool FreezeRotationY() const { return freeze_[1]; }
  bool FreezeRotationZ() const { return freeze_[2]; }
  void SetFreezeRotation(bool x, bool y, bool z);
  void SetFreezeRotationX(bool freeze) { SetFreezeRotation(freeze, freeze_[1], freeze_[2]); }
  void SetFreezeRotationY(bool freeze) { SetFreezeRotation(freeze_[0], freeze, freeze_[2]); }
  void SetFreezeRotationZ(bool freeze) { SetFreezeRotation(freeze_[0], freeze_[1], freeze); }

  // --- Motion -----------------------------------------------------------------------------------
  /// [Units: m/s] Kinematic bodies have none.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  /// [Units: rad/s]
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 angularVelocity);
  /// The body's pose in the physics world.
  Vec3 Position() const;
  Quat Rotation() const;
  /// Moves the body (not the transform, which follows after the next physics step).
  void SetPosition(Vec3 position);
  void SetRotation(Quat rotation);

  /// A push on a simulated body in the world; ignored otherwise.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// A radial push away from `position`: `force` at the centre, falling linearly to nothing at
  /// `radius`, its direction taken from `upwardsModifier` below the centre (see PhysicsObject).
  void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);
  bool IsSleeping() const;
  void WakeUp();

  /// The collider whose shape the body moves: the first live collider of its object, or null.
  Collider* PrimaryCollider() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class Collider;
  PhysicsObject* Object() const;
  /// Passes the settings to the physics object of the primary collider.
  void Apply();

  float mass_ = 1.0f;
  bool kinematic_ = false;
  RigidBodyInterpolation interpolation_ = RigidBodyInterpolation::None;
  bool detectCollisions_ = true;
  bool useGravity_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool freeze_[3] = {false, false, false};
};

}  // namespace crumble::host
