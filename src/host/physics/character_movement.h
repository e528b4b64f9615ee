// The movement capsule of a walking character: it walks its object over the ground along a
// movement direction, slides along walls and voxel boxes, climbs steps up to StepHeight, follows
// the ground down steps, falls off edges under gravity and turns toward where it walks.
//
// How it moves (every fixed step, in FixedUpdate):
//   1. the horizontal velocity approaches MovementDirection × MaxWalkSpeed at MaxAcceleration, or
//      brakes at BrakingDeceleration when no direction is given; gravity pulls while airborne;
//   2. depenetration: where the capsule overlaps a blocker (it grew or was placed there; every
//      eighth step for anything else), it is pushed out along the contact normals;
//   3. move and slide: across with up to four convex sweeps that each slide the rest of the move
//      along the wall hit, then down by the step height to follow the ground. A move that met
//      something is made again from a step higher (grounded only), coming down by what it rose
//      plus the step; ground under the capsule's lower half (a box's top, or its edge) holds it
//      unless it is more than a step above the floor it stood on, which leaves the plain move.
// Every displacement is a convex sweep against the physics world, so no speed carries it through
// a wall (a fast move is cut where the sweep hits).
//
// What blocks it: colliders on BlockingLayers that are not triggers and not its own. Falling voxel
// pieces are not on those layers: they never stop it. Its own CapsuleCollider (on its object, made
// when missing) stands in the physics world so that queries find the character and pieces are
// pushed aside by it.
//
// The capsule stands on the object's origin: its bottom is at the origin and it rises along world
// up. A Height below twice the Radius makes a sphere of Radius.
//
// Drawing: the simulated pose advances in fixed steps; after the frame's fixed steps the object is
// placed between the last two of them, so that it moves smoothly at any frame rate. Moving the
// object's transform from outside (a spawn, a test) teleports the capsule there.
#pragma once

#include <memory>

#include "host/component.h"
#include "host/math.h"
#include "host/physics/layer_matrix.h"

class btCapsuleShape;
class btCollisionObject;

namespace crumble::host {

class CapsuleCollider;
class PhysicsWorld;

class CharacterMovement : public Component {
 public:
  CharacterMovement();
  ~CharacterMovement() override;

  // --- Authored settings ------------------------------------------------------------------------
  /// Speed at a movement direction of length 1. [Units: m/s] [Limit: >= 0]
  float MaxWalkSpeed = 2.0f;
  /// How fast the walking speed is reached. [Units: m/s²] [Limit: >= 0]
  float MaxAcceleration = 20.0f;
  /// How fast it stops when no direction is given. [Units: m/s²] [Limit: >= 0]
  float BrakingDeceleration = 20.0f;
  /// Downward acceleration while airborne. [Units: m/s²] [Limit: >= 0]
  float Gravity = 9.81f;
  /// Fastest fall. [Units: m/s] [Limit: > 0]
  float MaxFallSpeed = 50.0f;
  /// Turning toward the walking direction; 0 never turns. [Units: degrees/s] [Limit: >= 0]
  float RotationRate = 720.0f;
  /// Tallest step climbed without stopping. [Units: world] [Limit: >= 0]
  float StepHeight = 0.12f;
  /// The step height grows with the capsule: the larger of StepHeight and this × Radius.
  /// [Limit: >= 0]
  float StepHeightRadiusFactor = 0.0f;
  /// Steepest ground it stands on. [Units: degrees] [Limit: 0..89]
  float WalkableSlope = 45.0f;
  /// The layers whose colliders block it.
  LayerMask BlockingLayers = AllLayers;

  // --- Capsule ----------------------------------------------------------------------------------
  /// [Units: world] [Limit: >= 0.001; other values raise std::invalid_argument]
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  /// From the bottom to the top. [Units: world] [Limit: >= 0; other values raise std::invalid_argument]
  float Height() const { return height_; }
  void SetHeight(float height);
  /// The collider that stands for the capsule in the physics world (null before Awake).
  CapsuleCollider* Collider() const { return collider_; }

  // --- Movement ---------------------------------------------------------------------------------
  /// The direction to walk in, world space; only its horizontal part counts, and its length,
  /// capped at 1, is the fraction of MaxWalkSpeed. Non-finite vectors count as no direction.
  Vec3 MovementDirection() const { return movementDirection_; }
  void SetMovementDirection(Vec3 direction);
  /// [Units: m/s]
  Vec3 Velocity() const { return velocity_; }
  /// Standing on walkable ground after the last step.
  bool IsGrounded() const { return grounded_; }
  /// The simulated position after the last fixed step (the drawn one lags behind by up to a step).
  Vec3 SimulatedPosition() const { return position_; }
  /// Moves the capsule there at once, with no sweep (a teleport).
  void Teleport(Vec3 position);
  /// The height climbed without stopping at the current radius.
  float EffectiveStepHeight() const;

  void Awake() override;
  void FixedUpdate() override;

 private:
  struct Sweep;
  void ApplyCapsuleSize();
  void AdoptTransformIfMoved();
  void UpdateVelocity(float dt);
  void Depenetrate(PhysicsWorld& world);
  /// Sweeps the capsule from `from` by `delta`; returns the fraction of it that is free.
  float SweepFraction(PhysicsWorld& world, Vec3 from, Vec3 delta, Vec3* hitNormal, Vec3* hitPoint = nullptr) const;
  /// Sets `blocked` when something stopped part of the move.
  Vec3 SlideAcross(PhysicsWorld& world, Vec3 from, Vec3 delta, bool& blocked);
  void Move(PhysicsWorld& world, float dt);
  /// One move, with or without a step up first; false when the step would climb too high.
  bool TryMove(PhysicsWorld& world, float dt, bool stepping, bool& blocked);
  void Turn(float dt);
  void PlaceDrawn();
  void WriteTransform(Vec3 position, Quat rotation);
  bool Blocks(const btCollisionObject& object) const;

  float radius_ = 0.25f;
  float height_ = 1.0f;
  CapsuleCollider* collider_ = nullptr;
  std::unique_ptr<btCapsuleShape> shape_;
  std::unique_ptr<btCollisionObject> probe_;

  Vec3 movementDirection_{0.0f};
  Vec3 velocity_{0.0f};
  bool grounded_ = false;
  float floorHeight_ = 0.0f;  // the height of the walkable ground it last stood on
  bool needsDepenetration_ = true;
  int stepsSinceDepenetration_ = 0;
  Vec3 position_{0.0f};
  Vec3 previousPosition_{0.0f};
  Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Quat previousRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  uint64_t writtenVersion_ = 0;
  bool placed_ = false;
};

}  // namespace crumble::host
