// VoxelCollidersPool: every voxel box of the run comes from this pool and goes back to it; boxes
// are reused, never destroyed. The pool's object owns them all as children and survives scene
// loads. It fills itself ahead of demand: 1,000 + 20 boxes before the first frame, then 20 a frame
// until 10,000 exist; Pop makes a box on the spot when the queue is empty.
//
// Boxes are built from the template "Voxel Collider" (content/templates/voxel_collider.json) when
// it exists, in code otherwise; either way kinematic, turning only about the vertical axis. Only
// the first box goes through the template: its authored settings are read off it while it is still
// fresh and every later box is made from them directly, which costs a fraction of building from the
// template's text. A template that is more than one object with a body, a box collider and a
// VoxelCollider is instantiated for every box.
//
// Main thread only; Pop lends a box that the pool's object still owns, until it comes back through
// Release.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "host/component.h"
#include "host/math.h"
#include "host/physics/rigid_body.h"
#include "host/ref.h"
#include "host/routine.h"

namespace crumble::host {
class ObjectTemplate;
}

namespace crumble {

class VoxelCollider;

class VoxelCollidersPool : public host::Component {
 public:
  /// The content path of the "Voxel Collider" template.
  static constexpr const char* TemplatePath = "templates/voxel_collider.json";
  static constexpr int FirstBatch = 1000;
  static constexpr int BatchPerFrame = 20;
  /// The warm-up ends once more boxes than this exist.
  static constexpr int WarmUpLimit = 9999;

  /// The box at the head of the queue, made first when the queue is empty. Still inactive: the
  /// caller configures and activates it.
  VoxelCollider& Pop();
  /// Queues a box again and deactivates it. A missing box (null, or its object being destroyed)
  /// is ignored, and so is a box already in the queue (a second release would hand it to two
  /// users).
  void Release(VoxelCollider* collider);

  /// Boxes made so far.
  int AllocatedCount() const { return allocatedCount; }
  /// Boxes waiting in the queue.
  int QueuedCount() const { return int(voxelColliders.size()); }
  bool HasTemplate() const { return colliderTemplate != nullptr; }

  void Awake() override;
  void Start() override;

 private:
  /// The authored settings of a box built from the template, copied onto every later box.
  struct ReadyBox {
    std::string name;
    int layer = 0;
    Vec3 localPosition{0.0f};
    Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale{1.0f};
    float mass = 1.0f;
    bool kinematic = false;
    host::RigidBodyInterpolation interpolation = host::RigidBodyInterpolation::None;
    bool detectCollisions = true;
    bool useGravity = true;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool freeze[3] = {false, false, false};
    Vec3 boxSize{1.0f};
    Vec3 boxCenter{0.0f};
    bool boxIsTrigger = false;
    float scale = 1.0f;
    float size = 1.0f;
  };

  void CreateNewInstance();
  VoxelCollider* InstantiateTemplate();
  /// A box made from the ready box's settings, inactive, under the pool's object.
  VoxelCollider* CloneReadyBox();
  /// The settings of a box fresh from the template, when it is one that cloning reproduces.
  static std::optional<ReadyBox> ReadReadyBox(const VoxelCollider& box);
  host::Routine WarmUp();

  int allocatedCount = 0;
  std::deque<host::Ref<VoxelCollider>> voxelColliders;
  std::shared_ptr<host::ObjectTemplate> colliderTemplate;
  std::optional<ReadyBox> readyBox;
  bool readyBoxRead = false;
};

/// The program-wide pool.
class SingletonVoxelCollidersPool {
 public:
  /// Creates the object "Voxels colliders pool", keeps it across scene loads, adds the pool and
  /// stores it. The host runs it once after the first scene has loaded.
  static void Init();
  /// The pool, or null before Init and after its engine is gone.
  static VoxelCollidersPool* Pool() { return pool.Get(); }
  static void SetPool(VoxelCollidersPool* value) { pool.Reset(value); }

 private:
  static inline host::Ref<VoxelCollidersPool> pool;
};

}  // namespace crumble
