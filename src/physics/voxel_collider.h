// VoxelCollider: the physics box that stands for one voxel: a scene object with a RigidBody, a
// BoxCollider and this component, which records the voxel. Boxes come from the program-wide pool
// (voxel_colliders_pool.h) and go back to it; the builder operations of voxel_collider_extensions.h
// configure a box as an attached (static) or a falling voxel.
//
// Invariant: after every change made through these operations the box collider's edges are
// (1, 1, 1) × Size × Scale.
//
// Main thread only; the pool's object owns every box (as a child), so a box outlives the meshes
// that borrow it.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/physics/box_collider.h"
#include "host/physics/rigid_body.h"
#include "host/ref.h"
#include "physics/voxel_collider_metadata.h"

namespace crumble {

class VoxelCollidersPool;

class VoxelCollider : public host::Component {
 public:
  /// Multiplier on the box's edge; a falling voxel carries the attacker-dependent scale here.
  float Scale = 1.0f;
  /// Base edge length: the owning mesh's voxel size. [Units: world]
  float Size = 1.0f;
  host::Ref<host::RigidBody> RigidBody;
  host::Ref<host::BoxCollider> Collider;
  /// Authored: copied into RigidBody and Collider on creation when set.
  host::Ref<host::RigidBody> serializedRigidbody;
  host::Ref<host::BoxCollider> serializedCollider;
  /// True while the box is a falling voxel, false while it stands for an attached one.
  bool IsDetached = false;
  /// Game time at which the box's object was last activated. [Units: s]
  float EnabledAt = 0.0f;
  VoxelColliderMetadata Metadata;

  void Init(host::RigidBody* body, host::BoxCollider* box);
  void SetMetadata(const VoxelColliderMetadata& metadata);
  /// Each sets its field and updates the collision size.
  void SetSize(float size);
  void SetScale(float scale);
  /// Collision size = (1, 1, 1) × Size × Scale.
  void UpdateCollider();
  void SetStay(bool isDeatched);
  /// Moves the physics body (not the transform) to `position`.
  void SetPosition(Vec3 position);

  /// True while the box waits in the pool's queue.
  bool IsQueuedInPool() const { return queuedInPool_; }

  void Awake() override;
  void OnEnable() override;

 private:
  friend class VoxelCollidersPool;
  /// RigidBody and Collider from the authored references, where they are set.
  void CopySerializedReferences();
  bool queuedInPool_ = false;
};

}  // namespace crumble
