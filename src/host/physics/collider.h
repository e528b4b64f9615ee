// The base of the collider components: one shape of a scene object in the physics world. A
// collider enters the world when it is enabled on an active object and leaves it when it is
// disabled or its object deactivated. It moves with its object's transform; on an object with a
// RigidBody the first collider is the body's shape and the body moves the transform instead.
//
// Colliders of a body that are not its first collider (further colliders of its object, colliders
// of its children) follow their transforms like fixed colliders and never collide with the body.
//
// Main thread only; a collider owns its physics object (Object()), which the world only refers to
// while the collider is in it.
#pragma once

#include <cstdint>

#include "host/component.h"
#include "host/physics/physics_object.h"

namespace crumble::host {

class PhysicsScene;
class RigidBody;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool IsTrigger() const { return trigger_; }
  void SetIsTrigger(bool trigger);
  /// Offset of the shape from the object's origin, in the object's space.
  Vec3 Center() const { return desc_.center; }
  void SetCenter(Vec3 center);

  /// The body this collider moves with: a RigidBody on its object or its nearest ancestor.
  RigidBody* AttachedRigidBody() const;
  /// True while the collider is in the physics world.
  bool IsInWorld() const { return object_.World() != nullptr; }
  /// World bounds of the shape at its last placement in the physics world.
  Aabb Bounds() const { return object_.WorldBounds(); }
  PhysicsObject& Object() { return object_; }
  const PhysicsObject& Object() const { return object_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  /// Builds the physics object's shape for the object's world scale; a collider that keeps a shape
  /// of its own (a box set) leaves it as it is.
  virtual void BuildShape(PhysicsObject& object, Vec3 scale) { object.SetShape(desc_, scale); }
  /// The same shape for a new scale of the object.
  virtual void RescaleShape(PhysicsObject& object, Vec3 scale) { object.SetShapeScale(scale); }
  /// Derived colliders describe their shape here, at construction and on every change.
  void SetShapeDesc(const ShapeDesc& desc);
  const ShapeDesc& GetShapeDesc() const { return desc_; }

 private:
  friend class PhysicsScene;
  friend class RigidBody;

  /// Reads the object (layer, scale, placement) and its body's settings into the physics object.
  void Configure();
  /// Follows the object after its transform or layer changed.
  void FollowObject();

  ShapeDesc desc_;
  bool trigger_ = false;
  PhysicsObject object_;
  PhysicsScene* scene_ = nullptr;  // set while in the world
  Vec3 builtScale_{1.0f};          // the object scale the shape was built for
  bool shapeDirty_ = true;
  uint64_t followedVersion_ = 0;  // the transform version the physics object is placed at
  bool restDrawn_ = false;        // an interpolated body's resting pose has been drawn
};

}  // namespace crumble::host
