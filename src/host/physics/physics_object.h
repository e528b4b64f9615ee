// One object of the physics world: the Bullet body behind one collider. It is either fixed (a
// collider without a body, or a kinematic body: it moves only when it is placed) or simulated (a
// body that gravity, contacts and forces move). Fixed objects live only in the broadphase, so
// that thousands of them cost nothing per step; see physics_world.h.
//
// The object is a plain class: components own one each (host/physics/collider.h), and tests and
// benchmarks can make them directly. Changing what an object is (shape, motion, layer, trigger
// flag, collision detection) while it is in a world makes it leave and re-enter that world.
//
// Main thread only; the object owns its Bullet shape and body (Bullet() is valid as long as the
// object lives) but not its UserData or BodyKey.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/math.h"
#include "host/physics/force_mode.h"

class btCollisionShape;
class btCompoundShape;
class btRigidBody;
struct btBroadphaseProxy;

namespace crumble::host {

class BoxSet;
class PhysicsWorld;

enum class ShapeKind : uint8_t { Box, Sphere, Capsule };

/// A collider's shape in its object's space, before the object's scale. [Units: world]
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  /// Box edge lengths. [Limit: >= 0]
  Vec3 size{1.0f};
  /// Sphere and capsule radius. [Limit: >= 0]
  float radius = 0.5f;
  /// Capsule length from end to end; below 2 × radius the capsule is a sphere.
  float height = 2.0f;
  /// Capsule axis: 0 x, 1 y, 2 z.
  int axis = 1;
  /// Offset of the shape from its object's origin.
  Vec3 center{0.0f};
};

enum class Motion : uint8_t { Fixed, Simulated };

class PhysicsObject {
 public:
  PhysicsObject();
  /// Leaves its world first.
  ~PhysicsObject();
  PhysicsObject(const PhysicsObject&) = delete;
  PhysicsObject& operator=(const PhysicsObject&) = delete;

  // --- What the object is -------------------------------------------------------------------------
  /// Builds the Bullet shape; `scale` is the object's world scale (signs are ignored). An object
  /// that was a box set stops being one.
  void SetShape(const ShapeDesc& shape, Vec3 scale = Vec3(1.0f));
  /// The same shape for a new world scale: what SetShape(Shape(), scale) makes. A fixed box or
  /// sphere in a world is resized in place and keeps its place there (its pairs and trigger
  /// contacts; a body's animation may squash it every frame); other objects are built anew. A box
  /// set takes no scale.
  void SetShapeScale(Vec3 scale);
  /// Makes the object an empty set of boxes of edges `boxSize` (world units: no scale applies),
  /// added and removed one by one through AddBox and RemoveBox. A box set is always fixed, and its
  /// pose must stay at the origin, unrotated: its boxes' centres are world positions.
  void MakeBoxSet(Vec3 boxSize);
  /// The boxes of a box set, or null for a single shape.
  const BoxSet* Boxes() const { return boxes_.get(); }
  bool IsBoxSet() const { return boxes_ != nullptr; }
  /// Adds a box to the set centred on `center`; returns its index (see box_set.h). Simulated bodies
  /// around the new box wake up.
  int AddBox(Vec3 center);
  /// Takes a box out of the set; what rested on it wakes up. Returns false for no such box.
  bool RemoveBox(int box);
  /// Takes several boxes out at once and wakes what rested on any of them in one pass (physics_world.h,
  /// BoxesRemoved). Indices of no box are skipped; returns how many boxes went.
  int RemoveBoxes(std::span<const int> boxes);
  const ShapeDesc& Shape() const { return shape_; }
  Vec3 ShapeScale() const { return scale_; }
  void SetMotion(Motion motion);
  Motion GetMotion() const { return motion_; }
  bool IsSimulated() const { return motion_ == Motion::Simulated; }
  /// Simulated and moving: not waiting for its turn to start (physics_world.h).
  bool IsMoving() const { return IsSimulated() && !waiting_ && !resting_; }
  /// [Limit: 0..31]
  void SetLayer(int layer);
  int Layer() const { return layer_; }
  /// A trigger collides with nothing; the world reports what starts touching it.
  void SetTrigger(bool trigger);
  bool IsTrigger() const { return trigger_; }
  /// Off: the object neither collides nor touches triggers (queries still find it).
  void SetDetectCollisions(bool detect);
  bool DetectCollisions() const { return detectCollisions_; }

  /// What queries and trigger contacts hand back (the collider component).
  void* UserData() const { return userData_; }
  /// The body this object moves with, or null. Objects of the same body never collide, and a
  /// trigger contact needs at least one of the two objects to have a body.
  const void* BodyKey() const { return bodyKey_; }
  void SetOwners(void* userData, const void* bodyKey);

  // --- Simulation settings (used while simulated) -------------------------------------------------
  /// [Units: kg] [Limit: > 0; smaller values are raised to 1e-4]
  void SetMass(float mass);
  float Mass() const { return mass_; }
  void SetUseGravity(bool use);
  bool UseGravity() const { return useGravity_; }
  /// Linear and angular drag, as fractions of the velocity lost per second. [Limit: >= 0]
  void SetDamping(float linear, float angular);
  /// Stops rotation about the body's own axes given (the world's axes for a body that turns only
  /// about the free ones, as a box frozen about x and z does).
  void SetFreezeRotation(bool x, bool y, bool z);
  bool FreezesRotation(int axis) const { return frozen_[axis & 3]; }
  /// On: InterpolatedPose follows the body smoothly between steps.
  void SetInterpolate(bool interpolate) { interpolate_ = interpolate; }
  bool Interpolates() const { return interpolate_; }

  // --- Pose and motion ------------------------------------------------------------------------
  Vec3 Position() const;
  Quat Rotation() const;
  /// Places the object at once (a teleport: the interpolated pose jumps too).
  void SetPose(Vec3 position, Quat rotation);
  /// The pose drawn `alpha` of the way (0..1) from the step before the last to the last.
  void InterpolatedPose(float alpha, Vec3& position, Quat& rotation) const;
  /// True when the last step (or a placement since) moved the object.
  bool MovedInLastStep() const { return previousPosition_ != Position() || previousRotation_ != Rotation(); }

  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 radiansPerSecond);
  /// Pushes a simulated object in the world; ignored for fixed objects and objects outside a world.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// A push away from `center` (towards it for a negative `force`), `force` at the centre and
  /// falling linearly to nothing at `radius` (a radius of 0 pushes at full force at any distance).
  /// The direction is taken from a point `upwardsModifier` below the centre, which lifts what it
  /// pushes. Distance and direction are measured to the centre of the object's shape.
  void AddExplosionForce(float force, Vec3 center, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();

  // --- Where the object is ------------------------------------------------------------------------
  PhysicsWorld* World() const { return world_; }
  /// World bounds of the shape, without any padding.
  Aabb WorldBounds() const;
  /// The shape's world centre.
  Vec3 ShapeCenter() const;
  /// The shape's sizes in world units: box half sizes; sphere and capsule radius; half the
  /// length of a capsule's core segment (between the centres of its two ends).
  Vec3 HalfExtents() const { return halfExtents_; }
  float Radius() const { return radius_; }
  float HalfSegment() const { return halfSegment_; }
  /// Half the smallest extent of the shape: what a step may move it before it could tunnel.
  float SmallestHalfSize() const { return smallestHalfSize_; }
  btRigidBody& Bullet() const { return *body_; }

 private:
  friend class PhysicsWorld;
  friend class ObjectGrid;

  /// Sets the shape's description and its sizes in world units, not the Bullet shape.
  void SizeShape(const ShapeDesc& shape, Vec3 scale);
  void ApplyMotionSettings();
  /// While waiting to start: a fixed body for the solver.
  void HoldStill();
  Vec3 WithoutFrozenSpin(Vec3 angularVelocity) const;
  void Refile();

  std::unique_ptr<BoxSet> boxes_;  // before the shape that refers to it
  std::unique_ptr<btCollisionShape> shapeCore_;
  std::unique_ptr<btCompoundShape> shapeOffset_;  // wraps the core when the shape is off-centre
  std::unique_ptr<btRigidBody> body_;

  ShapeDesc shape_;
  Vec3 scale_{1.0f};
  // The shape in world units, for the exact tests of queries and triggers.
  Vec3 halfExtents_{0.5f};
  float radius_ = 0.0f;
  float halfSegment_ = 0.0f;
  Vec3 offset_{0.0f};
  float smallestHalfSize_ = 0.5f;

  Motion motion_ = Motion::Fixed;
  int layer_ = 0;
  bool trigger_ = false;
  bool detectCollisions_ = true;
  bool useGravity_ = true;
  bool interpolate_ = false;
  bool frozen_[3] = {false, false, false};
  float mass_ = 1.0f;
  float linearDamping_ = 0.0f;
  float angularDamping_ = 0.05f;
  void* userData_ = nullptr;
  const void* bodyKey_ = nullptr;

  // Kept by the world.
  PhysicsWorld* world_ = nullptr;
  int simulatedIndex_ = -1;      // in the world's list of simulated objects
  int triggerIndex_ = -1;        // in the world's list of triggers
  uint32_t id_ = 0;              // unique within the world, for ordering pairs
  Vec3 previousPosition_{0.0f};  // the pose before the last step, for interpolation
  Quat previousRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool restingPoseSaved_ = false;  // asleep, with the previous pose equal to the current one
  bool waiting_ = false;           // simulated, held still until the world starts it
  bool resting_ = false;           // simulated, came to rest and held still until woken
  int stillSteps_ = 0;             // steps in a row it was still; -1: sunk into something
  bool standingStart_ = false;     // started standing still, before its first step
  bool waitedForTurn_ = false;     // started after waiting for its turn
  int freshSteps_ = 0;             // steps left in which its island may be solved as just started
  bool supported_ = false;         // in the last step, a contact held it up
  Vec3 wakeAnchor_{0.0f};          // where the body last woke what rests around it
  Quat wakeAnchorRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<btBroadphaseProxy*> partners_;  // broadphase pairs this object is in
  uint64_t gridKey_ = 0;                      // the query grid's cell holding the object
  int gridSlot_ = -1;
  bool gridLarge_ = false;
};

}  // namespace crumble::host
