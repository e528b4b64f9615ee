// VoxelMesh (voxel_mesh.h describes the quads and the threads). Islands are in voxel_islands.cpp.
//
// Index of this file:
//   1. Static tables          corner UVs, the six sides, the vertex layout; registration
//   2. The two jobs           PositionUpdateJob, ColorUpdateJob: their iterations run on worker
//                             threads and write only the quads of their own voxel
//   3. Lifecycle              host hooks, the asset subscription, the end-of-frame routine
//   4. The model              template quads, voxel positions
//   5. Queries                the current asset, HasVoxel, GetStaticVoxels, GetVoxelColor
//   6. Quad primitives        slots and indices, Add/DeleteVoxelSide, outer and inner shells
//   7. Voxel edits            Create/Delete/Detach/AttachVoxel, SetVoxelPosition, SetVoxelColor
//   8. (Re)initialising       InitializeWithVoxelData, BuildQuads, ResetOverride, DisposeAll
//   9. Visibility bounds      the box of what is drawn or about to be, VisibilityBounds
//  10. The pipeline           StartGeometryUpdate, FinishGeometryUpdate, the upload of changed slots
#include "voxels/voxel_mesh.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "host/component_registry.h"
#include "host/scene_object.h"
#include "host/startup.h"
#include "host/transform.h"
#include "voxels/exposed_faces.h"
#include "voxels/work_parts.h"

namespace crumble {

// --- Static tables (set up in this order: corners, sides, vertex layout) ------------------------

const std::array<Vec2, 4> VoxelMesh::defaultUVs = {Vec2(AORelation, AORelation), Vec2(InvertedAORelation, AORelation),
                                                   Vec2(InvertedAORelation, InvertedAORelation),
                                                   Vec2(AORelation, InvertedAORelation)};

const std::array<VoxelSideInfo, 6> VoxelMesh::sides = {
    VoxelSideInfo(Vec3i(0, 1, 0), 1, 0.05f, false, defaultUVs, -90.0f),
    VoxelSideInfo(Vec3i(0, -1, 0), 0, 0.05f, false, defaultUVs, 90.0f),
    VoxelSideInfo(Vec3i(1, 0, 0), 3, 10.0f, true, defaultUVs, -90.0f),
    VoxelSideInfo(Vec3i(-1, 0, 0), 2, 10.0f, true, defaultUVs, 90.0f),
    VoxelSideInfo(Vec3i(0, 0, 1), 5, 10.0f, true, defaultUVs, 90.0f),
    VoxelSideInfo(Vec3i(0, 0, -1), 4, 10.0f, true, defaultUVs, -90.0f),
};

const std::array<host::VertexAttribute, 4> VoxelMesh::VertexAttributes = {
    host::VertexAttribute{host::VertexAttributeKind::Position, 4},
    host::VertexAttribute{host::VertexAttributeKind::Normal, 3},
    host::VertexAttribute{host::VertexAttributeKind::Color, 4},
    host::VertexAttribute{host::VertexAttributeKind::TexCoord0, 2},
};

namespace {

const bool componentRegistered = host::RegisterComponent<VoxelMesh>("VoxelMesh", [](auto& type) {
  type.Field("updatePositionsConstantly", &VoxelMesh::updatePositionsConstantly)
      .Field("meshRenderer", &VoxelMesh::meshRenderer)
      .Field("meshFilter", &VoxelMesh::meshFilter)
      .Field("meshAsset", &VoxelMesh::meshAsset)
      .Field("voxelSize", &VoxelMesh::voxelSize, host::Above(0).AtMost(1000));
});

const bool startupRegistered =
    host::RegisterStartupHook(host::StartupPhase::SubsystemRegistration, "VoxelMesh.OnSubsystemRegistration",
                              &VoxelMesh::OnSubsystemRegistration);

constexpr int CommandMapCapacity = 2048;
constexpr int JobBatchSize = 8;

// The most quad slots a mesh can address: six indices per slot stay countable in 32 bits.
constexpr int MaxQuadSlots = std::numeric_limits<int32_t>::max() / 6;

/// Corner of a quad's four vertices that each of its six indices names: triangles (Second, First,
/// Third) and (Fourth, Third, First).
constexpr uint32_t IndexCorners[6] = {1, 0, 2, 3, 2, 0};

/// The indices of at least `slots` quad slots in the one pattern every voxel mesh follows, in a
/// buffer that the meshes read in common: the 16-bit one covers every slot short indices reach, a
/// 32-bit one is made with room to grow (a mesh that outgrows it gets a larger one, and the old one
/// goes with its last reader). Made on the main thread, as meshes are uploaded.
host::SharedIndexBytes SharedQuadIndices(int slots, bool wide) {
  static std::weak_ptr<const std::vector<std::byte>> narrowPattern, widePattern;
  std::weak_ptr<const std::vector<std::byte>>& cached = wide ? widePattern : narrowPattern;
  const size_t indexSize = wide ? sizeof(uint32_t) : sizeof(uint16_t);
  if (auto pattern = cached.lock(); pattern && pattern->size() >= size_t(6) * size_t(slots) * indexSize) return pattern;
  int room =
      wide ? int(std::min<int64_t>(int64_t(slots) + slots / 4, MaxQuadSlots)) : VoxelMesh::MaxSlotsWithShortIndices;
  auto bytes = std::make_shared<std::vector<std::byte>>(size_t(6) * size_t(room) * indexSize);
  std::byte* out = bytes->data();
  for (uint32_t slot = 0; slot < uint32_t(room); ++slot)
    for (uint32_t corner : IndexCorners) {
      uint32_t index = 4 * slot + corner;
      if (wide) {
        std::memcpy(out, &index, sizeof index);
      } else {
        auto narrow = uint16_t(index);
        std::memcpy(out, &narrow, sizeof narrow);
      }
      out += indexSize;
    }
  host::SharedIndexBytes pattern = std::move(bytes);
  cached = pattern;
  return pattern;
}

std::string Describe(Vec3i v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// --- The two jobs -------------------------------------------------------------------------------

/// For each side and vertex, which of the cube's eight corners the template vertex is (bit 0: +x,
/// bit 1: +y, bit 2: +z). The 24 vertices of a voxel's quads are its 8 corners, so a placement
/// transforms 8 points and 6 normals rather than 24 of each.
using CornerTable = std::array<std::array<uint8_t, 4>, 6>;

CornerTable CornersOf(const host::NativeArray<SideData>& prototype) {
  CornerTable table{};
  for (int side = 0; side < 6; ++side)
    for (int corner = 0; corner < 4; ++corner) {
      const Vec4& p = prototype[side].Corner(corner).Position;
      table[size_t(side)][size_t(corner)] = uint8_t((p.x > 0 ? 1 : 0) | (p.y > 0 ? 2 : 0) | (p.z > 0 ? 4 : 0));
    }
  return table;
}

/// Flags the upload chunk of a slot from a job; iterations of other voxels may flag the same chunk.
inline void MarkChanged(uint8_t* chunks, int32_t slot) {
  std::atomic_ref<uint8_t>(chunks[size_t(slot) / VoxelMesh::SlotsPerChangeChunk]).store(1, std::memory_order_relaxed);
}

struct PositionUpdateJob {
  Mat4 Transform;
  const PositionUpdateCommand* PositionUpdateCommands;
  const SideData* Prototype;
  VoxelInfoGrid Infos;
  SideData* VertexData;
  int SlotCount;
  uint8_t* ChangedChunks;
  CornerTable Corners;
  float HalfSize;

  void Execute(int index) const {
    const PositionUpdateCommand& command = PositionUpdateCommands[index];
    VoxelInfo info;
    if (!Infos.TryGetValue(command.UpdatePosition, info)) return;
    Mat4 m = Transform * command.Transform;
    Vec4 placed[8];
    for (int c = 0; c < 8; ++c)
      placed[c] =
          m * Vec4(c & 1 ? HalfSize : -HalfSize, c & 2 ? HalfSize : -HalfSize, c & 4 ? HalfSize : -HalfSize, 1.0f);
    for (int side = 0; side < 6; ++side) {
      int32_t slot = info[side];
      if (slot < 0 || slot >= SlotCount) continue;
      MarkChanged(ChangedChunks, slot);
      SideData& quad = VertexData[slot];
      // The four vertices of a side share its normal, transformed as a direction (not renormalised).
      Vec3 normal(m * Vec4(Prototype[side].First.Normal, 0.0f));
      for (int corner = 0; corner < 4; ++corner) {
        crumble::VertexData& v = quad.Corner(corner);
        v.Position = placed[Corners[size_t(side)][size_t(corner)]];
        v.Normal = normal;
      }
    }
  }
};

struct ColorUpdateJob {
  const ColorUpdateCommand* ColorUpdateCommands;
  VoxelInfoGrid Infos;
  SideData* VertexData;
  int SlotCount;
  uint8_t* ChangedChunks;

  void Execute(int index) const {
    const ColorUpdateCommand& command = ColorUpdateCommands[index];
    VoxelInfo info;
    if (!Infos.TryGetValue(command.UpdatePosition, info)) return;
    for (int side = 0; side < 6; ++side) {
      int32_t slot = info[side];
      if (slot < 0 || slot >= SlotCount) continue;
      MarkChanged(ChangedChunks, slot);
      for (int corner = 0; corner < 4; ++corner) VertexData[slot].Corner(corner).Color = command.Color;
    }
  }
};

}  // namespace

// --- Lifecycle -------------------------------------------------------------------------------------

VoxelMesh::~VoxelMesh() {
  if (registrationSubscription) OnSubsystemRegistrationEvent.Unsubscribe(registrationSubscription);
  UnsubscribeFromAsset();
  DisposeAll();
}

void VoxelMesh::FindHostComponents() {
  if (!meshFilter) meshFilter.Reset(GetComponent<host::MeshFilter>());
  if (!meshRenderer) meshRenderer.Reset(GetComponent<host::MeshRenderer>());
}

void VoxelMesh::Awake() {
  overrideMeshAsset.reset();
  FindHostComponents();
  DisposeAll();
  CreateVoxelPrototype();
  // An enabled mesh is enabled right after it wakes, and OnEnable builds everything anew: building
  // here as well would make a level's load build every quad twice. A mesh that wakes disabled
  // holds its model from now on, as before.
  if (!Enabled()) InitializeWithVoxelData(MeshDisplayType::Default);
  if (!registrationSubscription)
    registrationSubscription = OnSubsystemRegistrationEvent.Subscribe(GetLifetime(), [this] { DisposeAll(); });
}

void VoxelMesh::OnEnable() {
  // A holder added after this component is found here.
  FindHostComponents();
  DisposeAll();
  CreateVoxelPrototype();
  InitializeWithVoxelData(MeshDisplayType::Default);
  // One subscription per enabled mesh: taken here, given back in OnDisable.
  listensToAsset = true;
  SubscribeToAsset();
  if (updateRoutine.IsRunning()) StopRoutine(updateRoutine);
  updateRoutine = StartRoutine(UpdateRoutine());
}

void VoxelMesh::FixedUpdate() { FinishGeometryUpdate(); }

void VoxelMesh::Update() { FinishGeometryUpdate(); }

void VoxelMesh::OnBecameVisible() { isVisible = true; }

void VoxelMesh::OnBecameInvisible() { isVisible = false; }

void VoxelMesh::OnDisable() {
  listensToAsset = false;
  UnsubscribeFromAsset();
  if (updateRoutine.IsRunning()) StopRoutine(updateRoutine);
  updateRoutine = {};
  DisposeAll();
}

void VoxelMesh::OnDestroy() {
  listensToAsset = false;
  UnsubscribeFromAsset();
  DisposeAll();
  if (registrationSubscription) OnSubsystemRegistrationEvent.Unsubscribe(registrationSubscription);
  registrationSubscription = 0;
}

void VoxelMesh::SubscribeToAsset() {
  UnsubscribeFromAsset();
  if (!meshAsset) return;
  subscribedAsset = meshAsset;
  assetSubscription = meshAsset->OnUpdated.Subscribe(GetLifetime(), [this] { RegerateMesh(); });
}

void VoxelMesh::UnsubscribeFromAsset() {
  if (subscribedAsset) subscribedAsset->OnUpdated.Unsubscribe(assetSubscription);
  subscribedAsset.reset();
  assetSubscription = 0;
}

host::Routine VoxelMesh::UpdateRoutine() {
  while (true) {
    co_await host::EndOfFrame{};
    if (isVisible) StartGeometryUpdate();
    co_await host::NextFrame{};
  }
}

void VoxelMesh::OnSubsystemRegistration() {
  if (OnSubsystemRegistrationEvent.HasListeners()) OnSubsystemRegistrationEvent.Raise();
}

// --- The model ----------------------------------------------------------------------------------

SideData VoxelMesh::CreateSideData(int sideIndex) const {
  if (sideIndex < 0 || sideIndex > 5) throw std::out_of_range("Out of range");
  const VoxelSideInfo& side = sides[size_t(sideIndex)];
  float h = voxelSize / 2.0f;
  // The four corners of the up face, turned onto the side. The rotations are quarter and half
  // turns, so each rotated unit corner is rounded back to whole numbers before scaling: the
  // template corners are exactly ±h.
  const Vec3 corners[4] = {Vec3(1, 1, 1), Vec3(-1, 1, 1), Vec3(-1, 1, -1), Vec3(1, 1, -1)};
  Vec3 normal = side.Normal.ToVec3();
  SideData quad;
  for (int corner = 0; corner < 4; ++corner) {
    Vec3 turned = glm::round(side.Rotation * corners[corner]);
    quad.Corner(corner) = VertexData(Vec4(turned * h, 1.0f), Rgba(0.0f), normal, side.UVs[size_t(corner)]);
  }
  return quad;
}

void VoxelMesh::CreateVoxelPrototype() {
  CompleteJobs();  // the placement job reads the templates
  prototype.Dispose();
  prototype = host::NativeArray<SideData>(6, host::Allocator::Persistent);
  for (int i = 0; i < 6; ++i) prototype[i] = CreateSideData(i);
}

Vec3 VoxelMesh::GetDefaultVoxelLocalPosition(Vec3i voxel) const {
  return Vec3(float(voxel.x) * voxelSize, float(voxel.y) * voxelSize, float(voxel.z) * voxelSize);
}

Vec3 VoxelMesh::GetDefaultVoxelWorldPosition(Vec3i voxel) const {
  return Vec3(GetTransform().LocalToWorldMatrix() * Vec4(GetDefaultVoxelLocalPosition(voxel), 1.0f));
}

// --- Queries -------------------------------------------------------------------------------------

const std::shared_ptr<VoxelMeshAsset>& VoxelMesh::GetVoxelMeshAsset() const {
  return overrideMeshAsset ? overrideMeshAsset : meshAsset;
}

void VoxelMesh::SetVoxelMeshAsset(std::shared_ptr<VoxelMeshAsset> asset) {
  meshAsset = std::move(asset);
  overrideMeshAsset.reset();
  // An enabled mesh follows the new asset's updates instead of the old one's.
  if (listensToAsset) SubscribeToAsset();
  CreateVoxelPrototype();
  InitializeWithVoxelData(MeshDisplayType::Default);
}

bool VoxelMesh::InAsset(Vec3i voxel) const {
  const auto& asset = GetVoxelMeshAsset();
  return asset && asset->GetVoxelData().contains(voxel);
}

bool VoxelMesh::HasVoxel(Vec3i position) const {
  if (!GetVoxelMeshAsset() || deletedVoxels.ContainsKey(position)) return false;
  return InAsset(position);
}

void VoxelMesh::GetStaticVoxels(std::vector<Vec3i>& voxels) const {
  voxels.clear();
  const auto& asset = GetVoxelMeshAsset();
  if (!asset) return;
  // Sized once for the whole asset: a list grown by doubling may end up nearly half unused.
  voxels.reserve(asset->GetVoxelData().size());
  ForEachStaticVoxel([&voxels](Vec3i v) { voxels.push_back(v); });
}

std::optional<Rgba> VoxelMesh::GetVoxelColor(Vec3i voxel) {
  CompleteJobs();
  VoxelInfo info;
  if (!voxelInfos.TryGetValue(voxel, info) || info.first < 0 || info.first >= vertexData.Length()) return std::nullopt;
  return vertexData[info.first].First.Color;
}

void VoxelMesh::SetVoxelSize(float value) {
  voxelSize = value;
  InitializeWithVoxelData(MeshDisplayType::Default);
}

Rgba VoxelMesh::AssetColor(Vec3i voxel) const {
  const auto& asset = GetVoxelMeshAsset();
  if (asset) {
    auto it = asset->GetVoxelData().find(voxel);
    if (it != asset->GetVoxelData().end()) return it->second.Color;
  }
  throw std::out_of_range("Voxel " + Describe(voxel) + " is not in the mesh's asset");
}

// --- Quad primitives -------------------------------------------------------------------------------

void VoxelMesh::RequireInitialized(const char* operation) const {
  if (!vertexData.IsCreated())
    throw std::logic_error(std::string("VoxelMesh::") + operation +
                           ": the mesh is not initialised (no mesh holder, or disposed)");
}

void VoxelMesh::CompleteJobs() {
  for (auto& handle : handles) handle.Complete();
}

uint32_t VoxelMesh::PlaceQuad(const SideData& quad) {
  if (!deletedIndecies.empty()) {
    uint32_t slot = deletedIndecies.front();
    deletedIndecies.pop_front();
    vertexData[int(slot)] = quad;  // a reused slot keeps its six indices
    MarkSlotChanged(slot);
    return slot;
  }
  if (vertexData.Length() >= MaxQuadSlots) throw std::length_error("VoxelMesh: no more quad slots can be addressed");
  uint32_t slot = uint32_t(vertexData.Length());
  vertexData.Add(quad);
  MarkSlotChanged(slot);
  return slot;
}

uint32_t VoxelMesh::Index(int position) const {
  if (position < 0 || position >= IndexCount()) throw std::out_of_range("Out of range");
  return 4 * uint32_t(position / 6) + IndexCorners[position % 6];
}

std::span<const SideData> VoxelMesh::Quads() {
  CompleteJobs();
  return vertexData.AsSpan();
}

void VoxelMesh::AddVoxelSide(Vec3i voxelPosition, Rgba voxelColor, int sideIndex) {
  RequireInitialized("AddVoxelSide");
  CompleteJobs();
  VoxelInfo info;
  if (!voxelInfos.TryGetValue(voxelPosition, info)) {
    info = VoxelInfo(voxelPosition);
    if (voxelInfos.TryAdd(voxelPosition, info)) ++voxelInfoCount;
  }
  if (info[sideIndex] >= 0) return;
  SideData quad = prototype[sideIndex];
  Vec4 offset(LocalCentre(voxelPosition), 0.0f);
  for (int corner = 0; corner < 4; ++corner) {
    quad.Corner(corner).Position += offset;
    quad.Corner(corner).Color = voxelColor;
  }
  info[sideIndex] = int32_t(PlaceQuad(quad));
  voxelInfos.Set(voxelPosition, info);
  geometryIsDirty = true;
  Vec3 centre = LocalCentre(voxelPosition);
  Vec3 half(voxelSize / 2.0f);
  GrowDrawBounds(centre - half, centre + half);
}

void VoxelMesh::DeleteVoxelSide(Vec3i voxelPosition, int sideIndex) {
  RequireInitialized("DeleteVoxelSide");
  CompleteJobs();
  VoxelInfo info;
  if (!voxelInfos.TryGetValue(voxelPosition, info)) return;
  int32_t slot = info[sideIndex];
  if (slot < 0) return;
  info[sideIndex] = -1;
  voxelInfos.Set(voxelPosition, info);
  vertexData[slot] = SideData::DeletedSide;
  MarkSlotChanged(uint32_t(slot));
  deletedIndecies.push_back(uint32_t(slot));
  geometryIsDirty = true;
}

void VoxelMesh::CreateVoxelOuterShell(Vec3i voxel) {
  const auto& asset = GetVoxelMeshAsset();
  if (!asset) return;
  for (int i = 0; i < 6; ++i) {
    Vec3i n = voxel + sides[size_t(i)].Normal;
    auto it = asset->GetVoxelData().find(n);
    if (it != asset->GetVoxelData().end() && !deletedVoxels.ContainsKey(n))
      AddVoxelSide(n, it->second.Color, sides[size_t(i)].OpositeIndex);
  }
}

void VoxelMesh::DeleteVoxelInnerShell(Vec3i voxel) {
  for (int i = 0; i < 6; ++i) {
    Vec3i n = voxel + sides[size_t(i)].Normal;
    if (InAsset(n) && !deletedVoxels.ContainsKey(n) && !detachedVoxels.ContainsKey(n)) {
      DeleteVoxelSide(voxel, i);
      DeleteVoxelSide(n, sides[size_t(i)].OpositeIndex);
    }
  }
}

// --- Voxel edits -----------------------------------------------------------------------------------

void VoxelMesh::CreateVoxel(Vec3i voxel, Rgba color) {
  RequireInitialized("CreateVoxel");
  CompleteJobs();
  if (!overrideMeshAsset) {
    if (!meshAsset) throw std::logic_error("VoxelMesh::CreateVoxel: the mesh has no asset to copy");
    overrideMeshAsset = meshAsset->Duplicate();
  }
  // A deleted coordinate stays deleted, also one that was never in the asset: creating it would
  // draw a voxel that HasVoxel denies and DeleteVoxel can no longer remove.
  if (overrideMeshAsset->GetVoxelData().contains(voxel) || deletedVoxels.ContainsKey(voxel))
    throw std::invalid_argument("Voxel already exists");
  // The record first: should its grid fail to grow, the asset does not hold a voxel without one.
  if (voxelInfos.TryAdd(voxel, VoxelInfo(voxel))) ++voxelInfoCount;
  overrideMeshAsset->GetVoxelData()[voxel] = VoxelData(color, 1.0f);
  for (int i = 0; i < 6; ++i) {
    Vec3i n = voxel + sides[size_t(i)].Normal;
    if (!HasVoxel(n) || detachedVoxels.ContainsKey(n)) AddVoxelSide(voxel, color, i);
  }
  DeleteVoxelInnerShell(voxel);
  ++geometryVersion;
}

void VoxelMesh::DeleteVoxel(Vec3i voxelPosition) {
  RequireInitialized("DeleteVoxel");
  CompleteJobs();
  positionUpdateCommands.Remove(voxelPosition);
  if (!deletedVoxels.TryAdd(voxelPosition, true)) return;
  CreateVoxelOuterShell(voxelPosition);
  VoxelInfo info;
  if (!voxelInfos.TryGetValue(voxelPosition, info)) return;
  if (FreeQuadsOf(info)) geometryIsDirty = true;
  if (voxelInfos.Delete(voxelPosition)) --voxelInfoCount;
  ++geometryVersion;
}

bool VoxelMesh::FreeQuadsOf(const VoxelInfo& info) {
  bool freed = false;
  for (int side = 0; side < 6; ++side) {
    int32_t slot = info[side];
    if (slot < 0) continue;
    vertexData[slot] = SideData::DeletedSide;
    MarkSlotChanged(uint32_t(slot));
    deletedIndecies.push_back(uint32_t(slot));
    freed = true;
  }
  return freed;
}

void VoxelMesh::RemoveVoxels(std::span<const Vec3i> deleted, std::span<const Vec3i> detached) {
  RequireInitialized("RemoveVoxels");
  CompleteJobs();
  // Checked before anything is marked, so a failed call leaves the mesh as it was.
  for (Vec3i v : detached)
    if (!InAsset(v) && !deletedVoxels.ContainsKey(v))
      throw std::out_of_range("Voxel " + Describe(v) + " is not in the mesh's asset");
  // Every mark first, then the voxels' own quads, then the sides of the neighbours that stay: a
  // neighbour going in the same call never shows a side only to lose it again.
  std::vector<Vec3i> changed;
  changed.reserve(deleted.size() + detached.size());
  for (Vec3i v : deleted) {
    positionUpdateCommands.Remove(v);
    if (deletedVoxels.TryAdd(v, true)) changed.push_back(v);
  }
  size_t firstDetached = changed.size();
  for (Vec3i v : detached)
    if (detachedVoxels.TryAdd(v, true) && !deletedVoxels.ContainsKey(v)) changed.push_back(v);

  for (size_t i = 0; i < firstDetached; ++i) {
    VoxelInfo info;
    if (!voxelInfos.TryGetValue(changed[i], info)) continue;
    if (FreeQuadsOf(info)) geometryIsDirty = true;
    if (voxelInfos.Delete(changed[i])) --voxelInfoCount;
    ++geometryVersion;
  }
  for (size_t i = firstDetached; i < changed.size(); ++i) {
    Rgba color = AssetColor(changed[i]);
    for (int side = 0; side < 6; ++side) AddVoxelSide(changed[i], color, side);
    ++geometryVersion;
  }
  for (Vec3i v : changed) ExposeNeighboursOf(v);
}

void VoxelMesh::ExposeNeighboursOf(Vec3i voxel) {
  for (int i = 0; i < 6; ++i) {
    Vec3i n = voxel + sides[size_t(i)].Normal;
    int facing = sides[size_t(i)].OpositeIndex;
    // Only a voxel with a record can be present; the asset is asked only when a side is missing.
    VoxelInfo info;
    if (!voxelInfos.TryGetValue(n, info) || info[facing] >= 0 || deletedVoxels.ContainsKey(n)) continue;
    const auto& asset = GetVoxelMeshAsset();
    if (!asset) return;
    if (auto it = asset->GetVoxelData().find(n); it != asset->GetVoxelData().end())
      AddVoxelSide(n, it->second.Color, facing);
  }
}

void VoxelMesh::DetachVoxel(Vec3i voxel) {
  RequireInitialized("DetachVoxel");
  CompleteJobs();
  // A deleted voxel only takes the mark: it has no quads, and its neighbours already show the
  // sides facing it.
  if (deletedVoxels.ContainsKey(voxel)) {
    detachedVoxels.TryAdd(voxel, true);
    return;
  }
  // Checked before anything is marked, so a failed call leaves the mesh as it was.
  Rgba color = AssetColor(voxel);
  if (!detachedVoxels.TryAdd(voxel, true)) return;
  const auto& asset = GetVoxelMeshAsset();
  for (int i = 0; i < 6; ++i) {
    AddVoxelSide(voxel, color, i);
    Vec3i n = voxel + sides[size_t(i)].Normal;
    auto it = asset->GetVoxelData().find(n);
    if (it != asset->GetVoxelData().end() && !deletedVoxels.ContainsKey(n))
      AddVoxelSide(n, it->second.Color, sides[size_t(i)].OpositeIndex);
  }
  ++geometryVersion;
}

void VoxelMesh::AttachVoxel(Vec3i voxel) {
  RequireInitialized("AttachVoxel");
  CompleteJobs();
  if (!detachedVoxels.Delete(voxel)) return;
  positionUpdateCommands.Remove(voxel);
  // A voxel deleted while detached has no quads; its neighbours must keep the sides facing the
  // hole, so only the mark goes.
  if (deletedVoxels.ContainsKey(voxel)) return;
  DeleteVoxelInnerShell(voxel);
}

void VoxelMesh::SetVoxelPosition(Vec3i voxel, const Mat4& transformation) {
  RequireInitialized("SetVoxelPosition");
  if (deletedVoxels.ContainsKey(voxel)) return;
  positionUpdateCommands.Set(voxel, PositionUpdateCommand{voxel, transformation});
  // Visibility must see where the placement will draw the voxel before it is drawn there.
  Mat4 local = WorldToLocal() * transformation;
  Aabb placed = TransformAabb(local, Aabb{Vec3(0.0f), Vec3(voxelSize / 2.0f)});
  GrowDrawBounds(placed.Min(), placed.Max());
}

const Mat4& VoxelMesh::WorldToLocal() {
  // Inverted once per change of placement, not once per placed voxel.
  const host::Transform& transform = GetTransform();
  if (!hasWorldToLocal || worldToLocalVersion != transform.Version()) {
    worldToLocal = transform.WorldToLocalMatrix();
    worldToLocalVersion = transform.Version();
    hasWorldToLocal = true;
  }
  return worldToLocal;
}

void VoxelMesh::SetVoxelColor(Vec3i voxel, Rgba color) {
  RequireInitialized("SetVoxelColor");
  colorUpdateCommands.Set(voxel, ColorUpdateCommand{voxel, color});
}

// --- (Re)initialising --------------------------------------------------------------------------------

void VoxelMesh::InitializeWithVoxelData(MeshDisplayType type) {
  if (!meshFilter) return;
  // No job reads the old storage once they are complete.
  CompleteJobs();
  PreviousBuild previous{std::move(vertexData), std::move(voxelInfos)};
  DisposeAll();
  if (!mesh) {
    mesh = std::make_shared<host::Mesh>();
    // The quad list is the one full copy of the vertices, and Upload hands all of it over again
    // when a device copy asks.
    mesh->SetWriterKeepsData(true);
    meshFilter->SharedMesh = mesh;
  }
  CreateVoxelPrototype();
  vertexData = host::NativeList<SideData>(0, host::Allocator::Persistent);
  positionUpdateCommands = host::NativeHashMap<Vec3i, PositionUpdateCommand>(CommandMapCapacity);
  colorUpdateCommands = host::NativeHashMap<Vec3i, ColorUpdateCommand>(CommandMapCapacity);
  const std::shared_ptr<VoxelMeshAsset>& asset = GetVoxelMeshAsset();
  // The grids start out over the box that filling them from a cleared state reaches: the voxels'
  // box grown to take in the origin.
  BoxInt voxelBox = asset ? ExposedFaces::BoxOf(asset->GetVoxelData()) : BoxInt{Vec3i::Zero(), Vec3i::Zero()};
  Vec3i gridMin = Min(voxelBox.min, Vec3i::Zero()), gridMax = Max(voxelBox.Max(), Vec3i::Zero());
  BoxInt grid{gridMin, gridMax - gridMin};
  deletedVoxels = SpatialDictionary<bool>(grid);
  detachedVoxels = SpatialDictionary<bool>(grid);
  voxelInfoCount = 0;
  deletedIndecies.clear();
  mesh->Clear();
  meshHoldsQuads = false;
  changedSlotChunks.clear();
  hasDrawBounds = false;
  static const VoxelDataMap noVoxels;
  BuildQuads(asset ? asset->GetVoxelData() : noVoxels, voxelBox, grid, type, std::move(previous));
  if (!asset) return;
  UpdateBounds();
}

namespace {

// A full build writes tens of megabytes of quads that nothing reads before the upload: written
// past the caches, they cost half the memory traffic (no line is fetched only to be overwritten).
#if defined(__SSE2__)
static_assert(sizeof(SideData) % 16 == 0, "quads stay 16-byte aligned in a 16-byte aligned list");
void StreamQuad(SideData* to, const SideData& quad) {
  if (reinterpret_cast<uintptr_t>(to) % 16 != 0) {
    *to = quad;
    return;
  }
  const auto* from = reinterpret_cast<const float*>(&quad);
  auto* out = reinterpret_cast<float*>(to);
  for (size_t i = 0; i < sizeof(SideData) / sizeof(float); i += 4) _mm_stream_ps(out + i, _mm_loadu_ps(from + i));
}
/// Makes the streamed quads visible to every later read.
void FinishStreaming() { _mm_sfence(); }
#else
void StreamQuad(SideData* to, const SideData& quad) { *to = quad; }
void FinishStreaming() {}
#endif

/// Quads a voxel with these exposed sides draws (the bits set among six).
int QuadsOf(uint8_t sides) {
  static constexpr auto table = [] {
    std::array<uint8_t, 64> counts{};
    for (int mask = 0; mask < 64; ++mask)
      for (int side = 0; side < 6; ++side) counts[size_t(mask)] = uint8_t(counts[size_t(mask)] + ((mask >> side) & 1));
    return counts;
  }();
  return table[sides & 63u];
}

/// Cells of the record grid cleared by one part.
constexpr int CellsPerClearPart = 1 << 16;

/// The record grid a build writes every cell of: the previous build's when it covers the same box
/// with the same cells, a fresh one otherwise. Records of slots past 16 bits need the wide cells,
/// chosen before any cell is written.
VoxelInfoGrid RecordGridFor(BoxInt grid, bool wide, VoxelInfoGrid previous) {
  if (previous.IsCreated() && previous.IsWide() == wide && previous.Min() == grid.min && previous.Max() == grid.Max())
    return previous;
  previous.Dispose();  // before the new grid is made: the two are never held together
  return VoxelInfoGrid(grid, wide, VoxelInfoGrid::CellsUnfilled{});
}

/// The quad list a build writes into: the previous build's when its block holds `capacity` quads
/// without keeping more than a quarter again, a fresh one otherwise.
host::NativeList<SideData> QuadListFor(int capacity, host::NativeList<SideData> previous) {
  if (previous.IsCreated() && previous.Capacity() >= capacity && previous.Capacity() - capacity <= capacity / 4) {
    previous.Clear();
    return previous;
  }
  previous.Dispose();  // before the new block is taken: the two are never held together
  host::NativeList<SideData> quads(0, host::Allocator::Persistent);
  quads.Reserve(capacity);
  return quads;
}

}  // namespace

void VoxelMesh::BuildQuads(const VoxelDataMap& voxels, BoxInt voxelBox, BoxInt grid, MeshDisplayType type,
                           PreviousBuild previous) {
  auto buildNothing = [&] {
    voxelInfos = RecordGridFor(grid, false, std::move(previous.records));
    voxelInfos.ClearCells(0, voxelInfos.Length());
  };
  if (voxels.empty()) return buildNothing();
  ExposedFaces exposed(voxels, voxelBox);
  int64_t faceCount = exposed.Count();
  if (faceCount >= std::numeric_limits<int32_t>::max() / 6) {
    buildNothing();
    throw std::length_error("VoxelMesh: no more quad slots can be addressed");
  }
  voxelInfos = RecordGridFor(grid, faceCount > int64_t(NarrowVoxelInfoCell::MaxSlot) + 1, std::move(previous.records));
  // The cells without a voxel are cleared by a job of their own, queued ahead of the build, which
  // then writes the cells of the voxels: every cell is written once.
  const Vec3i gridSize = voxelInfos.Size();
  const int gridRows = gridSize.y * gridSize.z;
  host::JobHandle clearing = StartInParts(
      gridRows, std::max(1, CellsPerClearPart / gridSize.x),
      [this, &exposed](int, int begin, int end) { exposed.ClearCellsWithoutVoxels(voxelInfos, begin, end); });
  try {
    BuildQuadsOfVoxels(voxels, exposed, int(faceCount), type, std::move(previous.quads));
  } catch (...) {
    // Nothing may read a record the build did not finish.
    clearing.Complete();
    voxelInfos.ClearCells(0, voxelInfos.Length());
    throw;
  }
  clearing.Complete();
  if (vertexData.Length() > 0) {
    geometryIsDirty = true;
    Vec3 half(voxelSize / 2.0f);
    GrowDrawBounds(LocalCentre(voxelBox.min) - half, LocalCentre(voxelBox.Max()) + half);
  }
}

void VoxelMesh::BuildQuadsOfVoxels(const VoxelDataMap& voxels, const ExposedFaces& exposed, int faces,
                                   MeshDisplayType type, host::NativeList<SideData> previousQuads) {
  // Every voxel of the asset is present now and the slot queue is empty, so this gives exactly
  // the quads and slots (and so the indices) that adding each exposed side in asset order would. The work runs
  // in parts of the asset (work_parts.h) on the job workers, in one pass: a part finds its voxels'
  // exposed sides, learns from the parts before it where its slots start, and writes every record
  // and quad once, straight into its place in lists sized up front. Slots follow asset order,
  // so the result does not depend on the workers.
  // Room for the quads that the first edits expose, so that they do not copy the whole list.
  int capacity = faces + std::min(faces / 4 + 64, std::numeric_limits<int32_t>::max() / 6 - faces);
  vertexData = QuadListFor(capacity, std::move(previousQuads));
  vertexData.ResizeUninitialized(faces);

  const int count = int(voxels.size());
  PartStarts starts(PartCount(count, VoxelsPerPart));
  SideData* quads = vertexData.Data();
  const SideData* templates = prototype.Data();
  const bool durability = type == MeshDisplayType::Durability;
  RunInParts(count, VoxelsPerPart, [&](int part, int begin, int end) {
    std::array<uint8_t, VoxelsPerPart> exposedSides;
    int64_t partQuads = 0;
    auto it = voxels.begin() + begin;
    for (int i = begin; i < end; ++i, ++it) {
      uint8_t mask = exposed.SidesOf(it->first);
      exposedSides[size_t(i - begin)] = mask;
      partQuads += QuadsOf(mask);
    }
    const int64_t partFirstSlot = starts.Publish(part, partQuads);
    auto slot = int32_t(partFirstSlot);
    SideData* quad = quads + partFirstSlot;
    it = voxels.begin() + begin;
    for (int i = begin; i < end; ++i, ++it) {
      const auto& [v, data] = *it;
      uint8_t mask = exposedSides[size_t(i - begin)];
      int32_t slots[6] = {-1, -1, -1, -1, -1, -1};
      if (mask) {
        Rgba color = durability ? Rgba(data.SideDurability, 0.0f, 0.0f, 1.0f) : data.Color;
        Vec4 offset(LocalCentre(v), 0.0f);
        for (unsigned rest = mask; rest; rest &= rest - 1) {
          int side = std::countr_zero(rest);
          SideData placed = templates[side];
          for (int corner = 0; corner < 4; ++corner) {
            crumble::VertexData& vertex = placed.Corner(corner);
            vertex.Position += offset;
            vertex.Color = color;
          }
          StreamQuad(quad++, placed);
          slots[side] = slot++;
        }
      }
      VoxelInfo info(v);
      info.first = slots[0];
      info.second = slots[1];
      info.third = slots[2];
      info.fourth = slots[3];
      info.fifth = slots[4];
      info.sixth = slots[5];
      voxelInfos.SetAt(voxelInfos.CellIndexOf(v), info);
    }
    // Streamed stores are ordered by the thread that made them, before the part counts as run.
    FinishStreaming();
  });
  // The grid was empty and the map holds each coordinate once.
  voxelInfoCount = count;
}

void VoxelMesh::Rebuild(MeshDisplayType type) {
  // InitializeWithVoxelData disposes everything and makes the templates itself, after taking the
  // old build's storage for the new one; without a mesh holder it builds nothing.
  if (!meshFilter) {
    DisposeAll();
    CreateVoxelPrototype();
    return;
  }
  InitializeWithVoxelData(type);
}

void VoxelMesh::ResetOverride() {
  overrideMeshAsset.reset();
  Rebuild(MeshDisplayType::Default);
}

void VoxelMesh::RegerateMesh() { Rebuild(MeshDisplayType::Default); }

void VoxelMesh::GenerateDurabilityMesh() { Rebuild(MeshDisplayType::Durability); }

void VoxelMesh::Rename() {
  if (!meshAsset) return;
  std::string name = meshAsset->Name;
  const std::string remove = "Voxels Asset";
  for (size_t at = name.find(remove); at != std::string::npos; at = name.find(remove)) name.erase(at, remove.size());
  GameObject().SetName(name);
}

void VoxelMesh::UpdateBounds() {
  const auto& asset = GetVoxelMeshAsset();
  if (!asset) return;
  BoxInt b = asset->Bounds();
  Vec3 centre = voxelSize * (b.min.ToVec3() + b.size.ToVec3() / 2.0f);
  Vec3 size = voxelSize * (b.size.ToVec3() + Vec3(1.0f));
  bounds = Aabb{centre, size / 2.0f};
  bounds.extents *= 2.0f;
  if (mesh) mesh->SetBounds(VisibilityBounds());
}

void VoxelMesh::DisposeJobContainers() {
  for (auto& container : jobContainersToDispose) {
    try {
      container->Dispose();
    } catch (...) {
      // One container failing to free must not keep the others.
    }
  }
  jobContainersToDispose.clear();
}

void VoxelMesh::DisposeAll() {
  CompleteJobs();
  handles.clear();
  DisposeJobContainers();
  detachedVoxels.Dispose();
  deletedVoxels.Dispose();
  voxelInfos.Dispose();
  voxelInfoCount = 0;
  vertexData.Dispose();
  positionUpdateCommands.Dispose();
  colorUpdateCommands.Dispose();
  prototype.Dispose();
  deletedIndecies.clear();
  if (mesh) {
    if (host::MeshFilter* filter = meshFilter.Get(); filter && filter->SharedMesh == mesh) filter->SharedMesh.reset();
    mesh.reset();
    meshHoldsQuads = false;
  }
  quadIndices.reset();
}

// --- Visibility bounds -------------------------------------------------------------------------------

void VoxelMesh::GrowDrawBounds(Vec3 min, Vec3 max) {
  if (hasDrawBounds && glm::all(glm::greaterThanEqual(min, drawMin)) && glm::all(glm::lessThanEqual(max, drawMax)))
    return;
  drawMin = hasDrawBounds ? glm::min(drawMin, min) : min;
  drawMax = hasDrawBounds ? glm::max(drawMax, max) : max;
  hasDrawBounds = true;
  // The renderer culls by the mesh's bounds: they must cover a quad before it is first drawn.
  if (mesh) mesh->SetBounds(VisibilityBounds());
}

void VoxelMesh::RecomputeDrawBounds() {
  Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  bool any = false;
  for (const SideData& quad : vertexData.AsSpan())
    for (int corner = 0; corner < 4; ++corner) {
      const Vec4& p = quad.Corner(corner).Position;
      if (p.w == 0.0f) continue;  // a deleted quad
      lo = glm::min(lo, Vec3(p));
      hi = glm::max(hi, Vec3(p));
      any = true;
    }
  hasDrawBounds = any;
  drawMin = lo;
  drawMax = hi;
  exactBoundsLiveQuads = LiveQuadCount();
  exactBoundsVolume = any ? DrawBoundsVolume() : 0.0f;
}

float VoxelMesh::DrawBoundsVolume() const {
  Vec3 extent = glm::max(drawMax - drawMin, Vec3(voxelSize));
  return extent.x * extent.y * extent.z;
}

bool VoxelMesh::DrawBoundsAreStale() const {
  if (!hasDrawBounds) return false;
  return LiveQuadCount() * 2 < exactBoundsLiveQuads || DrawBoundsVolume() > 8.0f * exactBoundsVolume;
}

Aabb VoxelMesh::VisibilityBounds() const {
  if (!hasDrawBounds) return bounds;
  Vec3 boundsMin = bounds.Min(), boundsMax = bounds.Max();
  if (glm::all(glm::greaterThanEqual(drawMin, boundsMin)) && glm::all(glm::lessThanEqual(drawMax, boundsMax)))
    return bounds;
  Vec3 lo = glm::min(bounds.Min(), drawMin), hi = glm::max(bounds.Max(), drawMax);
  return Aabb::FromMinMax(lo, hi);
}

// --- The pipeline ------------------------------------------------------------------------------------

void VoxelMesh::StartGeometryUpdate() {
  if (!vertexData.IsCreated()) return;
  if (positionUpdateCommands.IsEmpty() && colorUpdateCommands.IsEmpty() && !geometryIsDirty) return;
  // The renderable mesh is not cleared here: the upload replaces all of its data, and keeping it
  // lets the mesh tell the renderer which ranges actually changed.
  // The jobs flag the chunks of the slots they write; the flags cover every slot before they start.
  size_t chunks = (size_t(vertexData.Length()) + SlotsPerChangeChunk - 1) / SlotsPerChangeChunk;
  if (changedSlotChunks.size() < chunks) changedSlotChunks.resize(chunks, 0);
  if (!positionUpdateCommands.IsEmpty()) {
    auto commands = std::make_unique<host::NativeArray<PositionUpdateCommand>>(
        positionUpdateCommands.GetValueArray(host::Allocator::TempJob));
    PositionUpdateJob job{WorldToLocal(),    commands->Data(),    prototype.Data(),         voxelInfos,
                          vertexData.Data(), vertexData.Length(), changedSlotChunks.data(), CornersOf(prototype),
                          voxelSize / 2.0f};
    host::JobHandle dependency = handles.empty() ? host::JobHandle() : handles.back();
    handles.push_back(host::ScheduleParallelFor(job, commands->Length(), JobBatchSize, dependency));
    jobContainersToDispose.push_back(std::move(commands));
  }
  if (!colorUpdateCommands.IsEmpty()) {
    auto commands = std::make_unique<host::NativeArray<ColorUpdateCommand>>(
        colorUpdateCommands.GetValueArray(host::Allocator::TempJob));
    ColorUpdateJob job{commands->Data(), voxelInfos, vertexData.Data(), vertexData.Length(), changedSlotChunks.data()};
    host::JobHandle dependency = handles.empty() ? host::JobHandle() : handles.back();
    handles.push_back(host::ScheduleParallelFor(job, commands->Length(), JobBatchSize, dependency));
    jobContainersToDispose.push_back(std::move(commands));
  }
  // The snapshots now carry these commands to the upload. Clearing here rather than after the
  // upload keeps commands recorded in between (before the mesh's first hook) for the next update
  // instead of dropping them unapplied.
  if (!updatePositionsConstantly) positionUpdateCommands.Clear();
  colorUpdateCommands.Clear();
}

void VoxelMesh::FinishGeometryUpdate() {
  // A device copy that missed changes (a renderer made after the mesh was) asks for everything.
  if (mesh && mesh->WholeDataRequested()) geometryIsDirty = true;
  if (handles.empty() && !geometryIsDirty) return;
  // The jobs took their commands out of the maps when they were scheduled: what they wrote exists
  // only in the quad list now, so it must stay due for upload until the mesh is seen again.
  if (!handles.empty()) geometryIsDirty = true;
  CompleteJobs();
  DisposeJobContainers();
  handles.clear();
  if (!isVisible || !mesh || !vertexData.IsCreated()) return;
  Upload();
  geometryIsDirty = false;
}

void VoxelMesh::MarkSlotChanged(uint32_t slot) {
  size_t chunk = slot / SlotsPerChangeChunk;
  if (chunk >= changedSlotChunks.size()) changedSlotChunks.resize(chunk + 1, 0);
  changedSlotChunks[chunk] = 1;
}

void VoxelMesh::Upload() {
  // The renderable mesh only stages vertices until the device holds them; the quad list here is
  // the one full copy. After the first upload only the quads written since (and the indices
  // appended since) are handed over, which the device copy applies to what it holds.
  int slots = vertexData.Length();
  bool wide = UsesWideIndices();
  int indexCount = IndexCount();
  bool whole =
      !meshHoldsQuads || wide != uploadedWideIndices || indexCount < uploadedIndexCount || mesh->WholeDataRequested();
  mesh->SetVertexBufferParams(4 * slots, VertexAttributes);
  if (whole) {
    mesh->SetVertexBufferData(std::as_bytes(vertexData.AsSpan()), 0);
  } else {
    for (size_t chunk = 0; chunk < changedSlotChunks.size();) {
      if (!changedSlotChunks[chunk]) {
        ++chunk;
        continue;
      }
      size_t end = chunk;
      while (end < changedSlotChunks.size() && changedSlotChunks[end]) ++end;
      int first = int(chunk * SlotsPerChangeChunk);
      int last = std::min(slots, int(end * SlotsPerChangeChunk));
      if (first < last)
        mesh->SetVertexBufferData(std::as_bytes(vertexData.AsSpan().subspan(size_t(first), size_t(last - first))),
                                  4 * first);
      chunk = end;
    }
  }
  // The indices follow from the slot numbers alone: the renderable mesh reads them from the buffer
  // that every mesh shares, kept while it still covers every slot.
  size_t indexBytes = size_t(indexCount) * (wide ? sizeof(uint32_t) : sizeof(uint16_t));
  if (!quadIndices || wide != uploadedWideIndices || quadIndices->size() < indexBytes)
    quadIndices = SharedQuadIndices(slots, wide);
  mesh->SetSharedIndexBuffer(quadIndices, indexCount, wide ? host::IndexFormat::UInt32 : host::IndexFormat::UInt16);
  mesh->SetSubMeshCount(1);
  mesh->SetSubMesh(0, host::SubMeshDescriptor{0, indexCount});
  mesh->UploadMeshData();

  // The box grows over the quads written since the last upload, so it contains every drawn quad
  // at a cost in proportion to the changes. Quads that moved away or went leave it too large: it
  // is made exact again (a walk over every slot) only once the mesh holds half the live quads it
  // had when the box was last exact, or the box has grown past eight times its exact volume.
  if (whole) {
    RecomputeDrawBounds();
  } else {
    GrowDrawBoundsOverChangedSlots();
    if (DrawBoundsAreStale()) RecomputeDrawBounds();
  }
  mesh->SetBounds(VisibilityBounds());
  changedSlotChunks.assign(changedSlotChunks.size(), 0);
  meshHoldsQuads = true;
  uploadedIndexCount = indexCount;
  uploadedWideIndices = wide;
}

void VoxelMesh::GrowDrawBoundsOverChangedSlots() {
  int slots = vertexData.Length();
  for (size_t chunk = 0; chunk < changedSlotChunks.size(); ++chunk) {
    if (!changedSlotChunks[chunk]) continue;
    int last = std::min(slots, int((chunk + 1) * SlotsPerChangeChunk));
    for (int slot = int(chunk * SlotsPerChangeChunk); slot < last; ++slot)
      for (int corner = 0; corner < 4; ++corner) {
        const Vec4& p = vertexData[slot].Corner(corner).Position;
        if (p.w == 0.0f) continue;
        drawMin = hasDrawBounds ? glm::min(drawMin, Vec3(p)) : Vec3(p);
        drawMax = hasDrawBounds ? glm::max(drawMax, Vec3(p)) : Vec3(p);
        hasDrawBounds = true;
      }
  }
}

}  // namespace crumble
