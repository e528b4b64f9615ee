/*
 * Holds one voxel box's state and the chained operations that prepare it for use. Size and scale
 * changes both end in UpdateCollider, which recomputes the collision box; AsStatic and AsDetached
 * share Still, which clears leftover motion, and differ in the body's mode and the IsDetached
 * flag.
 */
#include "physics/voxel_collider.h"

#include "host/clock.h"
#include "host/component_registry.h"
#include "host/scene_object.h"
#include "physics/voxel_collider_extensions.h"

namespace crumble {

void VoxelCollider::Init(host::RigidBody* body, host::BoxCollider* box) {
  RigidBody.Reset(body);
  Collider.Reset(box);
}

void VoxelCollider::SetMetadata(const VoxelColliderMetadata& metadata) { Metadata = metadata; }

void VoxelCollider::SetSize(float size) {
  Size = size;
  UpdateCollider();
}

void VoxelCollider::SetScale(float scale) {
  Scale = scale;
  UpdateCollider();
}

void VoxelCollider::UpdateCollider() {
  if (host::BoxCollider* box = Collider.Get()) box->SetSize(Vec3(1.0f) * Size * Scale);
}

void VoxelCollider::SetStay(bool isDeatched) { IsDetached = isDeatched; }

void VoxelCollider::SetPosition(Vec3 position) {
  if (host::RigidBody* body = RigidBody.Get()) body->SetPosition(position);
}

void VoxelCollider::Awake() { CopySerializedReferences(); }

void VoxelCollider::CopySerializedReferences() {
  // An unset authored reference leaves the one given by Init in place.
  if (serializedRigidbody) RigidBody = serializedRigidbody;
  if (serializedCollider) Collider = serializedCollider;
}

// VoxelMeshCollider::Update counts a falling piece's lifetime from this time, so a reused box must
// be stamped anew at each activation.
void VoxelCollider::OnEnable() { EnabledAt = host::GameTime(); }

// --- Builder operations ------------------------------------------------------------------------

namespace VoxelColliderExtensions {

VoxelCollider& AtPosition(VoxelCollider& collider, Vec3 position) {
  collider.GetTransform().SetPosition(position);
  return collider;
}

VoxelCollider& WithData(VoxelCollider& collider, const VoxelColliderMetadata& metadata) {
  collider.SetMetadata(metadata);
  return collider;
}

VoxelCollider& WithSize(VoxelCollider& collider, float size) {
  collider.SetSize(size);
  return collider;
}

VoxelCollider& WithScale(VoxelCollider& collider, float scale) {
  collider.SetScale(scale);
  return collider;
}

VoxelCollider& WithLayer(VoxelCollider& collider, int layer) {
  collider.GameObject().SetLayer(layer);
  return collider;
}

namespace {
// A box from the pool may still carry the speed and tilt of its last fall, so both are cleared for
// either role.
void Still(VoxelCollider& collider, bool kinematic, bool interpolate) {
  if (host::RigidBody* body = collider.RigidBody.Get()) {
    body->SetIsKinematic(kinematic);
    body->SetInterpolation(interpolate ? host::RigidBodyInterpolation::Interpolate
                                       : host::RigidBodyInterpolation::None);
    body->SetDetectCollisions(true);
    body->SetVelocity(Vec3(0.0f));
    body->SetAngularVelocity(Vec3(0.0f));
  }
  // Outside the body check, so a box without a body is turned upright too.
  collider.GetTransform().SetRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
}
}  // namespace

VoxelCollider& AsStatic(VoxelCollider& collider) {
  Still(collider, true, false);
  collider.SetStay(false);
  return collider;
}

VoxelCollider& AsDetached(VoxelCollider& collider) {
  Still(collider, false, true);
  collider.SetStay(true);
  return collider;
}

VoxelCollider& AsActive(VoxelCollider& collider) {
  collider.GameObject().SetActive(true);
  return collider;
}

}  // namespace VoxelColliderExtensions

namespace {
const bool registered =
    host::RegisterComponent<VoxelCollider>("VoxelCollider", [](host::TypeBuilder<VoxelCollider>& type) {
      // Only authored values are registered; Metadata, IsDetached and EnabledAt are set while the
      // box is in use.
      type.Field("Scale", &VoxelCollider::Scale)
          .Field("Size", &VoxelCollider::Size)
          .Field("serializedRigidbody", &VoxelCollider::serializedRigidbody)
          .Field("serializedCollider", &VoxelCollider::serializedCollider);
    });
}  // namespace

}  // namespace crumble
