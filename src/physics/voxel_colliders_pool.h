// VoxelCollidersPool: every voxel box of the run comes from this pool and goes back to it; boxes
// are reused, never destroyed. The pool's object owns them all as children and survives scene
// loads. It fills itself ahead of demand: 1,000 + 20 boxes before the first frame, then 20 a frame
// until 10,000 exist; Pop makes a box on the spot when the queue is empty.
//
// Boxes are built from the template "Voxel Collider" (content/templates/voxel_collider.json) when
// it exists, in code otherwise; either way kinematic, turning only about the vertical axis.
//
// Main thread only; Pop lends a box that the pool's object still owns, until it comes back through
// Release.
#pragma once

#include <deque>
#include <memory>

#include "host/component.h"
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
  void CreateNewInstance();
  host::Routine WarmUp();

  int allocatedCount = 0;
  std::deque<host::Ref<VoxelCollider>> voxelColliders;
  std::shared_ptr<host::ObjectTemplate> colliderTemplate;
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
