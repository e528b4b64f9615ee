// VoxelMesh: the component that shows one voxel asset as a mesh of quads and lets the game change it
// voxel by voxel while it is drawn. Every level structure, every body and every cloud of flying
// voxels is one.
//
// Index of this header:
//   1. Records           MeshDisplayType, PositionUpdateCommand, ColorUpdateCommand
//   2. The model         template quads (prototype), side table, coordinate mapping
//   3. Queries           HasVoxel, VoxelsCount, GetStaticVoxels, GetVoxelColor, ...
//   4. Editing           Create/Delete/Detach/AttachVoxel and the quad primitives (at once)
//                        SetVoxelPosition, SetVoxelColor (recorded, applied by jobs)
//   5. (Re)initialising  InitializeWithVoxelData, ResetOverride, RegerateMesh, DisposeAll, ...
//   6. The pipeline      StartGeometryUpdate (end of a frame) / FinishGeometryUpdate (start of the
//                        next frame's work): placement and colour jobs, then the upload
//   7. Islands           GetVoxelIslands (voxel_islands.cpp)
//   8. Inspection        read-only views of the run-time state, for tests, tools and benchmarks
//
// Quads. One quad per visible cube side, four vertices per quad, none shared. The quad in slot s
// owns vertices 4s..4s+3 and indices 6s..6s+5 (4s+1, 4s, 4s+2, 4s+3, 4s+2, 4s). A removed quad is
// overwritten with SideData::DeletedSide (it draws nothing) and its slot queued for reuse, oldest
// first, so the lists never need compacting. Indices are 16-bit until a mesh needs more than 16,384
// slots; from then on the mesh uses 32-bit indices. They follow from the slot numbers alone, so no
// mesh keeps a list of them: every renderable mesh reads them from one buffer of the pattern that all
// voxel meshes share.
//
// Threads. Edits run on the main thread. The placement and colour jobs write the quad list between
// the end of one frame and the mesh's first hook of the next (execution order -10000, before every
// other component); every edit and query that touches the quad list completes outstanding jobs
// first, so nothing ever races them.
//
// Ownership. The mesh owns its containers; the spans and lists it hands out are views valid until
// its next edit or rebuild, and GetMesh() is shared with the object's mesh holder.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/component.h"
#include "host/event.h"
#include "host/jobs.h"
#include "host/math.h"
#include "host/mesh.h"
#include "host/mesh_renderer.h"
#include "host/native_containers.h"
#include "host/ref.h"
#include "host/routine.h"
#include "voxels/spatial_dictionary.h"
#include "voxels/vertex_data.h"
#include "voxels/voxel_info.h"
#include "voxels/voxel_info_grid.h"
#include "voxels/voxel_mesh_asset.h"
#include "voxels/voxel_side_info.h"

namespace crumble {

class ExposedFaces;

// --- 1. Records ------------------------------------------------------------------------------

enum class MeshDisplayType { Default = 0, Durability = 1 };

struct PositionUpdateCommand {
  Vec3i UpdatePosition;
  /// The voxel's world placement: where, how turned and how scaled its unit-centred cube is drawn.
  Mat4 Transform{1.0f};
};

struct ColorUpdateCommand {
  Vec3i UpdatePosition;
  Rgba Color{0.0f};
};

class VoxelMesh : public host::Component {
 public:
  static constexpr int ExecutionOrder = -10000;

  // --- 2. The model ----------------------------------------------------------------------------
  static constexpr float AORelation = 0.25f;
  static constexpr float InvertedAORelation = 0.75f;
  /// Corner texture coordinates before each side turns them.
  static const std::array<Vec2, 4> defaultUVs;
  /// The six sides: 0 up, 1 down, 2 +x, 3 -x, 4 +z, 5 -z.
  static const std::array<VoxelSideInfo, 6> sides;
  /// The interleaved vertex layout: position 4, normal 3, colour 4, texture coordinate 2 floats.
  static const std::array<host::VertexAttribute, 4> VertexAttributes;
  /// Slots addressable with 16-bit indices.
  static constexpr int MaxSlotsWithShortIndices = 65536 / 4;
  /// Quad slots changed since the last upload are tracked in chunks of this many.
  static constexpr uint32_t SlotsPerChangeChunk = 16;

  // --- Authored settings ------------------------------------------------------------------------
  /// Placements stay queued after being applied and are re-applied every frame against the mesh
  /// object's placement of that frame.
  bool updatePositionsConstantly = false;
  /// Looked up on the same object when not authored.
  host::Ref<host::MeshRenderer> meshRenderer;
  /// Looked up on the same object when not authored; without it the mesh never initialises.
  host::Ref<host::MeshFilter> meshFilter;
  /// The asset shown.
  std::shared_ptr<VoxelMeshAsset> meshAsset;
  /// Edge length of one voxel. [Units: world] [Limit: > 0]
  float voxelSize = 0.1f;

  VoxelMesh() = default;
  ~VoxelMesh() override;

  // --- Host hooks --------------------------------------------------------------------------------
  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void Update() override;
  void OnBecameVisible() override;
  void OnBecameInvisible() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// The template quad of a side for the current voxel size. [Limit: sideIndex 0..5]
  SideData CreateSideData(int sideIndex) const;
  /// Rebuilds the six template quads.
  void CreateVoxelPrototype();
  /// Centre of a voxel in mesh-local space: voxelSize × voxel.
  Vec3 GetDefaultVoxelLocalPosition(Vec3i voxel) const;
  /// Centre of a voxel in world space, through the mesh object's placement.
  Vec3 GetDefaultVoxelWorldPosition(Vec3i voxel) const;

  // --- 3. Queries --------------------------------------------------------------------------------
  /// The private copy when there is one, otherwise the authored asset (may be null).
  const std::shared_ptr<VoxelMeshAsset>& GetVoxelMeshAsset() const;
  /// Shows another asset: drops the private copy and rebuilds.
  void SetVoxelMeshAsset(std::shared_ptr<VoxelMeshAsset> asset);
  /// In the current asset and not deleted (a detached voxel counts as present).
  bool HasVoxel(Vec3i position) const;
  /// Voxels that have side slots: static and detached ones.
  int VoxelsCount() const { return voxelInfoCount; }
  /// Clears the list, then appends the asset's voxels that are neither deleted nor detached, in
  /// the asset's order.
  void GetStaticVoxels(std::vector<Vec3i>& voxels) const;
  /// Calls visit(voxel) for each voxel GetStaticVoxels lists, in the same order, without a list.
  template <class Visit>
  void ForEachStaticVoxel(Visit&& visit) const {
    const std::shared_ptr<VoxelMeshAsset>& asset = GetVoxelMeshAsset();
    if (!asset) return;
    for (const auto& entry : asset->GetVoxelData())
      if (!deletedVoxels.ContainsKey(entry.first) && !detachedVoxels.ContainsKey(entry.first)) visit(entry.first);
  }
  /// The drawn colour of the voxel's up quad (recolourings not yet applied are not seen); none when
  /// the voxel has no up quad.
  std::optional<Rgba> GetVoxelColor(Vec3i voxel);
  float VoxelSize() const { return voxelSize; }
  /// Sets the voxel size and rebuilds.
  void SetVoxelSize(float value);
  /// The renderable mesh (null before initialisation and after DisposeAll).
  const std::shared_ptr<host::Mesh>& GetMesh() const { return mesh; }

  // --- 4. Editing --------------------------------------------------------------------------------
  /// Adds a new static voxel. Fails with "Voxel already exists" for a coordinate the current asset
  /// holds (static, detached or deleted) and when there is no asset to copy.
  void CreateVoxel(Vec3i voxel, Rgba color);
  /// Removes a voxel; harmless for a deleted or absent one. Deleted is final until re-initialised.
  void DeleteVoxel(Vec3i voxelPosition);
  /// Turns a static voxel into a detached one (all six sides drawn, placed by SetVoxelPosition).
  /// A deleted voxel only takes the mark. Fails with std::out_of_range, changing nothing, for a
  /// coordinate that is neither in the current asset nor deleted.
  void DetachVoxel(Vec3i voxel);
  /// Turns a detached voxel back into a static one; nothing for one that is not detached.
  void AttachVoxel(Vec3i voxel);
  /// Deletes the voxels of `deleted` and detaches those of `detached` in one go: the voxels, marks
  /// and drawn quads that DeleteVoxel of each of `deleted` and then DetachVoxel of each of
  /// `detached` give (freed slots may be reused in another order), without first showing sides
  /// of neighbours that go in the same call. Fails with std::out_of_range, changing nothing, for a
  /// voxel of `detached` that is neither in the current asset nor deleted.
  void RemoveVoxels(std::span<const Vec3i> deleted, std::span<const Vec3i> detached);
  void AddVoxelSide(Vec3i voxelPosition, Rgba voxelColor, int sideIndex);
  void DeleteVoxelSide(Vec3i voxelPosition, int sideIndex);
  /// Exposes the sides of the neighbours that face a voxel which is going away.
  void CreateVoxelOuterShell(Vec3i voxel);
  /// Hides the faces between a voxel that became static and its static neighbours.
  void DeleteVoxelInnerShell(Vec3i voxel);

  /// Records a placement (ignored for a deleted voxel), replacing a pending one of the same voxel.
  void SetVoxelPosition(Vec3i voxel, const Mat4& transformation);
  /// Records a recolouring, replacing a pending one of the same voxel. The asset keeps its colour.
  void SetVoxelColor(Vec3i voxel, Rgba color);

  // --- 5. (Re)initialising ---------------------------------------------------------------------
  /// Rebuilds every container and quad from the current asset.
  void InitializeWithVoxelData(MeshDisplayType type);
  /// Drops the private copy (every edit undone) and rebuilds from the authored asset.
  void ResetOverride();
  void RegerateMesh();
  /// Sets the render bounds from the current asset's bounds.
  void UpdateBounds();
  /// Completes outstanding jobs and frees every unmanaged container and the renderable mesh. Safe
  /// to repeat.
  void DisposeAll();
  /// Rebuilds showing each voxel's side durability as its red channel (authoring).
  void GenerateDurabilityMesh();
  /// Names the object after the asset, without "Voxels Asset" (authoring).
  void Rename();

  // --- 6. The pipeline ---------------------------------------------------------------------------
  /// Schedules the placement and colour jobs for the pending commands.
  void StartGeometryUpdate();
  /// Completes the jobs, frees their inputs and, when visible, uploads the geometry.
  void FinishGeometryUpdate();
  /// Start-up hook: releases the storage of meshes still alive from an earlier run in this process.
  static void OnSubsystemRegistration();
  static inline host::Event<> OnSubsystemRegistrationEvent;

  // --- 7. Islands --------------------------------------------------------------------------------
  /// A routine (not yet started) that finds the voxels which lost their support, one flood layer
  /// per frame, and hands them to `onComplete` at the end of every pass until a pass finds nothing
  /// and the mesh did not change. The list is valid only during the call. The search ends quietly
  /// when the mesh is destroyed or disposed (disabled). `onPassStart`, when given, is called once a
  /// pass has read the mesh (its voxels, then its ground layer a frame later): an edit made after
  /// the call is left to the next pass, which the edit causes.
  host::Routine GetVoxelIslands(std::function<void(std::vector<Vec3i>&)> onComplete,
                                std::function<void()> onPassStart = {});

  // --- 8. Inspection -------------------------------------------------------------------------------
  int GeometryVersion() const { return geometryVersion; }
  bool GeometryIsDirty() const { return geometryIsDirty; }
  bool IsVisible() const { return isVisible; }
  /// The render bounds of the asset (centre and size from its bounds, size doubled).
  const Aabb& Bounds() const { return bounds; }
  /// The bounds the renderable mesh carries for visibility: Bounds() grown to contain every quad
  /// that is drawn or that a pending placement will draw.
  Aabb VisibilityBounds() const;
  bool IsDetached(Vec3i voxel) const { return detachedVoxels.ContainsKey(voxel); }
  bool IsDeleted(Vec3i voxel) const { return deletedVoxels.ContainsKey(voxel); }
  bool TryGetVoxelInfo(Vec3i voxel, VoxelInfo& info) const { return voxelInfos.TryGetValue(voxel, info); }
  /// The quad slots. Completes outstanding jobs first.
  std::span<const SideData> Quads();
  int QuadSlotCount() const { return vertexData.Length(); }
  /// Slots the quad list has room for before it must grow.
  int QuadSlotCapacity() const { return vertexData.Capacity(); }
  /// Slots that draw something.
  int LiveQuadCount() const { return vertexData.Length() - int(deletedIndecies.size()); }
  std::span<const SideData> Prototype() const { return prototype.AsSpan(); }
  /// Six per slot.
  int IndexCount() const { return 6 * vertexData.Length(); }
  uint32_t Index(int position) const;
  /// Once a mesh has more slots than 16-bit indices reach; it keeps them until it is rebuilt.
  bool UsesWideIndices() const { return vertexData.Length() > MaxSlotsWithShortIndices; }
  /// Once a slot past what 16-bit record cells keep has been recorded (or the build needed one);
  /// until the mesh is rebuilt.
  bool UsesWideSideRecords() const { return voxelInfos.IsWide(); }
  /// Free slots, oldest first.
  const std::deque<uint32_t>& DeletedIndecies() const { return deletedIndecies; }
  int PendingPositionCommands() const { return positionUpdateCommands.Count(); }
  int PendingColorCommands() const { return colorUpdateCommands.Count(); }
  int ScheduledJobs() const { return int(handles.size()); }
  /// True between InitializeWithVoxelData and DisposeAll.
  bool IsInitialized() const { return vertexData.IsCreated(); }

 private:
  /// Position of a voxel's centre in mesh-local space.
  Vec3 LocalCentre(Vec3i voxel) const { return GetDefaultVoxelLocalPosition(voxel); }
  void FindHostComponents();
  void RequireInitialized(const char* operation) const;
  void CompleteJobs();
  void DisposeJobContainers();
  /// Colour of a voxel in the current asset; the voxel must be in it.
  Rgba AssetColor(Vec3i voxel) const;
  bool InAsset(Vec3i voxel) const;
  /// Overwrites each quad of the record with DeletedSide and queues its slot; true when any.
  bool FreeQuadsOf(const VoxelInfo& info);
  /// Shows the sides of the present neighbours of `voxel` that face it (it went or came loose).
  void ExposeNeighboursOf(Vec3i voxel);
  /// Takes a free slot (oldest first) or appends one, and writes the quad.
  uint32_t PlaceQuad(const SideData& quad);
  /// The quad list and side records of the build before, handed to the next build. A rebuild that
  /// fits them writes into memory already paged in: a structure's full build writes tens of
  /// megabytes, and into fresh pages the system's zeroing of them costs as much as the build.
  struct PreviousBuild {
    host::NativeList<SideData> quads;
    VoxelInfoGrid records;
  };
  /// The quads and side records of a freshly initialised mesh; `voxelBox` is the box of `voxels`
  /// (as ExposedFaces::BoxOf gives it), `grid` the box of the record grid.
  void BuildQuads(const VoxelDataMap& voxels, BoxInt voxelBox, BoxInt grid, MeshDisplayType type,
                  PreviousBuild previous);
  /// The quads and records of the voxels, whose exposed sides are `exposed` (`faces` of them);
  /// writes the grid cells of the voxels only.
  void BuildQuadsOfVoxels(const VoxelDataMap& voxels, const ExposedFaces& exposed, int faces, MeshDisplayType type,
                          host::NativeList<SideData> previousQuads);
  /// Disposes everything, makes the templates anew and builds again (as DisposeAll,
  /// CreateVoxelPrototype and InitializeWithVoxelData), reusing the old build's storage.
  void Rebuild(MeshDisplayType type);
  void SubscribeToAsset();
  void UnsubscribeFromAsset();
  void GrowDrawBounds(Vec3 min, Vec3 max);
  void RecomputeDrawBounds();
  void Upload();
  float DrawBoundsVolume() const;
  /// The grown box may be much larger than what is drawn (see Upload).
  bool DrawBoundsAreStale() const;
  void MarkSlotChanged(uint32_t slot);
  void GrowDrawBoundsOverChangedSlots();
  host::Routine UpdateRoutine();
  /// The mesh object's world-to-local matrix, cached until its placement changes.
  const Mat4& WorldToLocal();

  std::shared_ptr<VoxelMeshAsset> overrideMeshAsset;
  host::NativeArray<SideData> prototype;
  host::NativeList<SideData> vertexData;
  host::NativeHashMap<Vec3i, PositionUpdateCommand> positionUpdateCommands;
  host::NativeHashMap<Vec3i, ColorUpdateCommand> colorUpdateCommands;
  VoxelInfoGrid voxelInfos;
  int voxelInfoCount = 0;
  std::shared_ptr<host::Mesh> mesh;
  Aabb bounds{};
  bool geometryIsDirty = false;
  SpatialDictionary<bool> detachedVoxels;
  SpatialDictionary<bool> deletedVoxels;
  std::deque<uint32_t> deletedIndecies;
  bool isVisible = false;
  int geometryVersion = 0;
  std::vector<std::unique_ptr<host::Disposable>> jobContainersToDispose;
  std::vector<host::JobHandle> handles;

  // Box of everything drawn or about to be drawn (mesh-local), grown by edits and placements and
  // made exact at every upload.
  bool hasDrawBounds = false;
  Vec3 drawMin{0.0f};
  Vec3 drawMax{0.0f};
  // What the box covered when it was last made exact.
  int exactBoundsLiveQuads = 0;
  float exactBoundsVolume = 0.0f;

  bool hasWorldToLocal = false;
  uint64_t worldToLocalVersion = 0;
  Mat4 worldToLocal{1.0f};

  // What the renderable mesh's device copy already holds (or would, headless): every quad except
  // those in changed chunks, and the first uploadedIndexCount indices.
  bool meshHoldsQuads = false;
  std::vector<uint8_t> changedSlotChunks;
  int uploadedIndexCount = 0;
  bool uploadedWideIndices = false;
  /// The shared indices the renderable mesh reads (see Upload).
  host::SharedIndexBytes quadIndices;

  host::RoutineHandle updateRoutine;
  bool listensToAsset = false;  // between OnEnable and OnDisable
  std::shared_ptr<VoxelMeshAsset> subscribedAsset;
  host::SubscriptionId assetSubscription = 0;
  host::SubscriptionId registrationSubscription = 0;
};

}  // namespace crumble
