/*
 * Stores placement as local values and derives the world placement on demand. World setters
 * convert into the parent's space and go through the local setters, which mark the cached matrices
 * of the whole subtree as outdated.
 */
#include "host/transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include "host/scene_object.h"

namespace crumble::host {

Transform* Transform::Parent() const {
  SceneObject* parent = owner_->Parent();
  return parent ? &parent->GetTransform() : nullptr;
}

Lifetime Transform::GetLifetime() const { return owner_->GetLifetime(); }

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkWorldDirty();
}
void Transform::SetLocalRotation(Quat q) {
  // Kept at unit length, so rounding from repeated multiplication can't creep into the matrices as
  // scale.
  localRotation_ = glm::normalize(q);
  MarkWorldDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkWorldDirty();
}
void Transform::SetLocalPositionAndRotation(Vec3 p, Quat q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  MarkWorldDirty();
}

// Recurses upwards only as far as the nearest ancestor with a valid cache. This relies on every
// change marking all descendants.
const Mat4& Transform::LocalToWorldMatrix() const {
  if (worldDirty_) {
    Transform* parent = Parent();
    localToWorld_ = parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
    worldDirty_ = false;
  }
  return localToWorld_;
}

// Needs a non-zero scale on every axis up the chain; otherwise no inverse exists.
Mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vec3 Transform::Position() const { return Vec3(LocalToWorldMatrix()[3]); }

// Multiplies quaternions up the chain instead of reading the matrix, which also contains scale.
Quat Transform::Rotation() const {
  Transform* parent = Parent();
  return parent ? parent->Rotation() * localRotation_ : localRotation_;
}

// Column lengths carry no sign: a root scale of (2, -3, 1) reads as (2, 3, 1).
Vec3 Transform::LossyScale() const {
  const Mat4& m = LocalToWorldMatrix();
  return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

void Transform::SetPosition(Vec3 worldPosition) {
  Transform* parent = Parent();
  SetLocalPosition(parent ? parent->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(Quat worldRotation) {
  Transform* parent = Parent();
  // World is parent times local, so local is the parent's inverse times world, in that order.
  SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * worldRotation : worldRotation);
}

void Transform::SetPositionAndRotation(Vec3 worldPosition, Quat worldRotation) {
  Transform* parent = Parent();
  if (!parent) {
    SetLocalPositionAndRotation(worldPosition, worldRotation);
    return;
  }
  SetLocalPositionAndRotation(parent->InverseTransformPoint(worldPosition),
                              glm::inverse(parent->Rotation()) * worldRotation);
}

void Transform::MarkWorldDirty() {
  ++version_;
  worldDirty_ = true;
  // The listener already sees this object's new placement, but its children are not marked until
  // the loop below.
  NotifyChanged();
  for (const auto& child : owner_->Children()) child->GetTransform().MarkWorldDirty();
}

}  // namespace crumble::host
