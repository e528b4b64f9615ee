// The placement of a scene object: local position, rotation and scale relative to its parent, and
// the world placement derived from them. World matrices are cached and recomputed after a change
// of the object or of any of its ancestors.
// Main thread only; a transform is part of its object and lives as long as it. The change listener
// is not owned: whoever sets one clears it before it goes.
#pragma once

#include <memory>

#include "host/event.h"
#include "host/math.h"

namespace crumble::host {

class SceneObject;

/// Told when an object's world placement or its layer may have changed. The physics world follows
/// the objects it holds this way, at a cost proportional to what changed. [Limit: one per object]
class ObjectChangeListener {
 public:
  virtual void OnObjectChanged(SceneObject& object) = 0;

 protected:
  ~ObjectChangeListener() = default;
};

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& GameObject() const { return *owner_; }
  /// The parent's transform, or null at the root.
  Transform* Parent() const;
  Lifetime GetLifetime() const;

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalPositionAndRotation(Vec3 p, Quat q);

  Vec3 Position() const;
  Quat Rotation() const;
  /// Scale of the world matrix along the object's own axes (exact without skew).
  Vec3 LossyScale() const;
  void SetPosition(Vec3 worldPosition);
  void SetRotation(Quat worldRotation);
  void SetPositionAndRotation(Vec3 worldPosition, Quat worldRotation);

  const Mat4& LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const;
  Mat4 LocalMatrix() const { return Trs(localPosition_, localRotation_, localScale_); }

  Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
  Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
  Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }

  Vec3 TransformPoint(Vec3 local) const { return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f)); }
  Vec3 InverseTransformPoint(Vec3 world) const { return Vec3(WorldToLocalMatrix() * Vec4(world, 1.0f)); }
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }

  /// Increases whenever the world placement of this transform may have changed.
  uint64_t Version() const { return version_; }

  /// The listener told of changes of this object (null: none).
  ObjectChangeListener* ChangeListener() const { return changeListener_; }
  void SetChangeListener(ObjectChangeListener* listener) { changeListener_ = listener; }
  void NotifyChanged() {
    if (changeListener_) changeListener_->OnObjectChanged(*owner_);
  }

 private:
  friend class SceneObject;
  void MarkWorldDirty();

  SceneObject* owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  mutable Mat4 localToWorld_{1.0f};
  mutable bool worldDirty_ = true;
  uint64_t version_ = 0;
  ObjectChangeListener* changeListener_ = nullptr;
};

}  // namespace crumble::host
