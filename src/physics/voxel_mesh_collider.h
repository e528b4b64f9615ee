// VoxelMeshCollider: the physical presence of one VoxelMesh. It puts an attached box on every voxel
// of the mesh (so that overlap queries find the voxels near an attacker and falling pieces rest on
// them), turns voxels into falling pieces or deletes them when they are knocked loose
// (DetachVoxels), makes each falling voxel's quads follow its box every frame, and ends a falling
// voxel when its lifetime runs out or a body collects it.
//
// The attached boxes of a mesh are one host::BoxSetCollider on an object of their own ("Attached
// boxes of ..." at the origin, on AttachedLayerIndex): a record of 16 bytes per box rather than a
// pooled object with a body, and one entry in the broadphase for all of them. A query hit on them
// names the voxel through AttachedVoxelOf. Falling boxes come from the pool (voxel_colliders_pool.h).
//
// Boxes are placed in `CollidersGenerationSteps` interleaved steps over a snapshot of the mesh's
// static voxels taken before the first frame: step s covers snapshot indices s, s + N, s + 2N, ...
// One step runs before the first frame (when GenerateStaticColliders is on); the rest run one a
// frame once something asks the mesh to finish (FinishGeneration, e.g. VoxelColliderTrigger).
//
// Main thread only; the falling boxes it hands out (DetachVoxels' result, DetachedColliders) are
// owned by the pool's object and lent to this builder until they go back to the pool. The builder
// owns the object of its attached boxes and destroys it with itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/ref.h"
#include "host/routine.h"
#include "voxels/spatial_dictionary.h"

namespace crumble::host {
class BoxSetCollider;
struct ColliderHit;
}  // namespace crumble::host

namespace crumble {

class VoxelCollider;
class VoxelMesh;

class VoxelMeshCollider : public host::Component {
 public:
  /// Object layer of attached boxes. [Limit: 0..31]
  int AttachedLayerIndex = 6;
  /// Object layer of falling boxes. [Limit: 0..31]
  int DetachedLayerIndex = 7;
  /// Seconds a falling voxel lives, counted from its box's activation. [Units: s]
  float DetachedVoxelsLifetiem = 10.0f;
  /// Whether the first generation step runs before the first frame.
  bool GenerateStaticColliders = true;
  /// Number of interleaved generation steps. [Limit: >= 1]
  int CollidersGenerationSteps = 3;
  /// The mesh served (authored).
  host::Ref<crumble::VoxelMesh> voxelMesh;

  /// Raised at the end of every DetachVoxels.
  host::Event<> OnUpdated;

  int CurrentGenerationStep() const { return currentGenerationStep; }
  /// Voxels in the mesh's asset when this component was created.
  int InitialVoxelsCount() const { return initialVoxelsCount; }
  /// The asset's voxels that no longer exist in the mesh, as of the last DetachVoxels.
  int DetachedVoxelsCount() const { return detachedVoxelsCount; }
  /// The mesh served (read-only).
  crumble::VoxelMesh* VoxelMesh() const { return voxelMesh.Get(); }
  crumble::VoxelMesh* GetVoxelMesh() const { return voxelMesh.Get(); }

  /// Completes the remaining generation steps, one per frame (the first in this frame).
  void FinishGeneration();
  /// Knocks the listed voxels loose, in list order: a voxel for which `deleteVoxel` answers true
  /// is deleted, every other one detached and given a falling box of edge voxel size × `scale`
  /// (appended to `result` when given, in list order). `deleteVoxel` is called exactly once per
  /// voxel, in order, before anything changes. The voxels' attached boxes go back to the pool.
  /// Then recounts DetachedVoxelsCount and raises OnUpdated, also for an empty list. A voxel to
  /// detach that the mesh does not hold fails the call (std::out_of_range) before any box moves.
  void DetachVoxels(const std::vector<Vec3i>& voxels, std::vector<VoxelCollider*>* result, float scale,
                    const std::function<bool(Vec3i)>& deleteVoxel);
  /// Ends a falling voxel of this builder: deletes its voxel from the mesh and forgets the box
  /// (the caller returns the box to the pool). A box this builder does not hold as falling is
  /// ignored.
  void ReleaseDetachedCollider(VoxelCollider* box);

  /// Attached and falling boxes in use (for inspection).
  int AttachedCount() const { return attachedCount; }
  const std::vector<VoxelCollider*>& DetachedColliders() const { return detachedColliders; }
  /// Whether a voxel has its attached box.
  bool HasAttachedBox(Vec3i voxel) const { return allocatedCollidersMapping.ContainsKey(voxel); }
  /// The world centre of a voxel's attached box, or null when it has none.
  std::optional<Vec3> AttachedBoxCenter(Vec3i voxel) const;
  /// The collider of the attached boxes, made with the first of them (null before).
  host::BoxSetCollider* AttachedBoxes() const { return attachedBoxes.Get(); }
  /// The builder whose attached box a query found, with that box's voxel in `voxel`; null when the
  /// hit is no attached box of a builder.
  static VoxelMeshCollider* AttachedVoxelOf(const host::ColliderHit& hit, Vec3i& voxel);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void GenerationStep();
  void CreateAttachedBox(Vec3i voxel);
  host::BoxSetCollider& RequireAttachedBoxes();
  /// Gives each voxel (already detached in the mesh) a falling box, in list order.
  void MakeFallingBoxes(const std::vector<Vec3i>& voxels, std::vector<VoxelCollider*>* result, float scale);
  host::Routine FinishRoutine();

  int currentGenerationStep = 0;
  int initialVoxelsCount = 0;
  int detachedVoxelsCount = 0;
  std::vector<Vec3i> voxelsList;
  host::Ref<host::BoxSetCollider> attachedBoxes;
  // The index in attachedBoxes of each voxel's attached box, over the box of the snapshot: an
  // attack looks up and drops thousands of them in one frame. And each box's voxel, by index, as
  // the number of its cell in that grid (4 bytes a box instead of a 12-byte coordinate).
  SpatialDictionary<int> allocatedCollidersMapping;
  std::vector<uint32_t> cellOfBox;
  Vec3i VoxelOfCell(uint32_t cell) const;
  int attachedCount = 0;
  std::vector<VoxelCollider*> detachedColliders;
};

/// On an object with a trigger volume: a collider entering it makes the VoxelMeshCollider on the
/// entering collider's object finish building its boxes; attached boxes entering it make the
/// builder they belong to finish.
class VoxelColliderTrigger : public host::Component {
 public:
  void OnTriggerEnter(host::Collider& other) override;
};

}  // namespace crumble
