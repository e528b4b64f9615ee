#include "physics/voxel_mesh_collider.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/physics/box_set_collider.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/scene_object.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_collider_extensions.h"
#include "physics/voxel_colliders_pool.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

namespace {

VoxelCollidersPool& RequirePool() {
  VoxelCollidersPool* pool = SingletonVoxelCollidersPool::Pool();
  if (!pool)
    throw std::logic_error(
        "VoxelMeshCollider: there is no voxel collider pool (SingletonVoxelCollidersPool::Init makes it once the "
        "first scene has loaded)");
  return *pool;
}

crumble::VoxelMesh& RequireMesh(const host::Ref<crumble::VoxelMesh>& mesh, const host::SceneObject& owner) {
  if (!mesh) throw std::logic_error("VoxelMeshCollider on \"" + owner.Name() + "\": no voxelMesh is set");
  return *mesh;
}

}  // namespace

std::optional<Vec3> VoxelMeshCollider::AttachedBoxCenter(Vec3i voxel) const {
  int box = -1;
  host::BoxSetCollider* boxes = attachedBoxes.Get();
  if (!boxes || !allocatedCollidersMapping.TryGetValue(voxel, box)) return std::nullopt;
  return boxes->BoxCenter(box);
}

VoxelMeshCollider* VoxelMeshCollider::AttachedVoxelOf(const host::ColliderHit& hit, Vec3i& voxel) {
  auto* boxes = dynamic_cast<host::BoxSetCollider*>(hit.collider);
  if (!boxes || hit.box < 0) return nullptr;
  auto* builder = dynamic_cast<VoxelMeshCollider*>(boxes->Owner.Get());
  if (!builder || builder->attachedBoxes.Get() != boxes || size_t(hit.box) >= builder->cellOfBox.size()) return nullptr;
  voxel = builder->VoxelOfCell(builder->cellOfBox[size_t(hit.box)]);
  return builder;
}

Vec3i VoxelMeshCollider::VoxelOfCell(uint32_t cell) const {
  Vec3i size = allocatedCollidersMapping.size;
  auto x = int32_t(cell % uint32_t(size.x));
  uint32_t rest = cell / uint32_t(size.x);
  auto y = int32_t(rest % uint32_t(size.y));
  auto z = int32_t(rest / uint32_t(size.y));
  return allocatedCollidersMapping.Min() + Vec3i(x, y, z);
}

host::BoxSetCollider& VoxelMeshCollider::RequireAttachedBoxes() {
  if (host::BoxSetCollider* boxes = attachedBoxes.Get()) return *boxes;
  const crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  // At the origin of the scene, not under the mesh: the boxes stay where their voxels were placed.
  host::SceneObject* object = GameObject().GetEngine().CreateObject("Attached boxes of " + GameObject().Name());
  object->SetActive(false);
  object->SetLayer(AttachedLayerIndex);
  auto* boxes = object->AddComponent<host::BoxSetCollider>();
  boxes->SetBoxSize(Vec3(1.0f) * mesh.VoxelSize());
  boxes->Owner.Reset(this);
  object->SetActive(true);
  attachedBoxes.Reset(boxes);
  return *boxes;
}

void VoxelMeshCollider::Awake() {
  const crumble::VoxelMesh* mesh = voxelMesh.Get();
  initialVoxelsCount = mesh && mesh->GetVoxelMeshAsset() ? int(mesh->GetVoxelMeshAsset()->GetVoxelData().size()) : 0;
  detachedVoxelsCount = 0;
}

void VoxelMeshCollider::Start() {
  currentGenerationStep = 0;
  // The snapshot is taken once; later steps use it as it was.
  RequireMesh(voxelMesh, GameObject()).GetStaticVoxels(voxelsList);
  // Boxes only ever go on voxels of the snapshot, so the grid of them never has to grow.
  Vec3i lo = voxelsList.empty() ? Vec3i::Zero() : voxelsList.front(), hi = lo;
  for (Vec3i v : voxelsList) {
    lo = Min(lo, v);
    hi = Max(hi, v);
  }
  allocatedCollidersMapping = SpatialDictionary<int>(BoxInt{lo, hi - lo});
  attachedCount = 0;
  if (GenerateStaticColliders) GenerationStep();
}

void VoxelMeshCollider::GenerationStep() {
  if (currentGenerationStep >= CollidersGenerationSteps) return;
  size_t step = size_t(std::max(1, CollidersGenerationSteps));
  const crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  // Room for this step's boxes and no more (growing by doubling could leave half of it unused).
  cellOfBox.reserve(cellOfBox.size() + voxelsList.size() / step + 1);
  // The snapshot keeps its order, so the thinning stays even; but a voxel knocked loose or deleted
  // since it was taken gets no box: an attached box there would be an invisible wall, and a hit on
  // it would knock the same voxel loose a second time.
  for (size_t i = size_t(currentGenerationStep); i < voxelsList.size(); i += step) {
    Vec3i v = voxelsList[i];
    if (mesh.HasVoxel(v) && !mesh.IsDetached(v)) CreateAttachedBox(v);
  }
  ++currentGenerationStep;
  // The last step has read the snapshot: its memory (12 bytes a voxel) goes now, not with the mesh.
  if (currentGenerationStep >= CollidersGenerationSteps) std::vector<Vec3i>().swap(voxelsList);
}

void VoxelMeshCollider::CreateAttachedBox(Vec3i voxel) {
  // Every voxel of the snapshot lies in the grid, which therefore never grows and keeps the cell
  // numbers of the boxes valid.
  if (!allocatedCollidersMapping.IsInsideCurrentBounds(voxel) || allocatedCollidersMapping.ContainsKey(voxel)) return;
  crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  host::BoxSetCollider& boxes = RequireAttachedBoxes();
  int box = boxes.AddBox(mesh.GetDefaultVoxelWorldPosition(voxel));
  if (cellOfBox.size() <= size_t(box)) cellOfBox.resize(size_t(box) + 1);
  cellOfBox[size_t(box)] = uint32_t(allocatedCollidersMapping.CellIndexOf(voxel));
  if (allocatedCollidersMapping.TryAdd(voxel, box)) ++attachedCount;
}

void VoxelMeshCollider::FinishGeneration() { StartRoutine(FinishRoutine()); }

host::Routine VoxelMeshCollider::FinishRoutine() {
  // Routines started together share the step counter: together they only finish sooner.
  while (currentGenerationStep < CollidersGenerationSteps) {
    GenerationStep();
    co_await host::NextFrame{};
  }
}

void VoxelMeshCollider::DetachVoxels(const std::vector<Vec3i>& voxels, std::vector<VoxelCollider*>* result, float scale,
                                     const std::function<bool(Vec3i)>& deleteVoxel) {
  crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  std::vector<Vec3i> deleted, falling;
  for (Vec3i v : voxels) (deleteVoxel && deleteVoxel(v) ? deleted : falling).push_back(v);
  // One edit of the mesh for the whole list: neighbours that go as well never show a side first.
  mesh.RemoveVoxels(deleted, falling);
  // Every attached box of the list leaves before the first falling box enters the physics world:
  // a falling box made among attached boxes that are about to go would first be paired with each
  // of them, and every later removal would have to find and drop those pairs again.
  std::vector<int> leaving;
  for (Vec3i v : voxels) {
    if (int attached = -1; allocatedCollidersMapping.TryGetValue(v, attached)) {
      allocatedCollidersMapping.Delete(v);
      --attachedCount;
      leaving.push_back(attached);
    }
  }
  // The attached boxes go together: what rested on any of them wakes up and falls.
  if (host::BoxSetCollider* boxes = attachedBoxes.Get()) boxes->RemoveBoxes(leaving);
  MakeFallingBoxes(falling, result, scale);
  detachedVoxelsCount = initialVoxelsCount - mesh.VoxelsCount();
  OnUpdated.Raise();
}

void VoxelMeshCollider::MakeFallingBoxes(const std::vector<Vec3i>& voxels, std::vector<VoxelCollider*>* result,
                                         float scale) {
  using namespace VoxelColliderExtensions;
  crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  VoxelCollidersPool& pool = RequirePool();
  for (Vec3i v : voxels) {
    VoxelColliderMetadata data{voxelMesh, v, host::Ref<VoxelMeshCollider>(this)};
    // Pop → AtPosition → WithData → WithSize → WithLayer → WithScale → AsDetached → AsActive.
    VoxelCollider& box = AsActive(AsDetached(WithScale(
        WithLayer(
            WithSize(WithData(AtPosition(pool.Pop(), mesh.GetDefaultVoxelWorldPosition(v)), data), mesh.VoxelSize()),
            DetachedLayerIndex),
        scale)));
    detachedColliders.push_back(&box);
    if (result) result->push_back(&box);
  }
}

void VoxelMeshCollider::ReleaseDetachedCollider(VoxelCollider* box) {
  auto it = std::find(detachedColliders.begin(), detachedColliders.end(), box);
  if (it == detachedColliders.end()) return;
  if (crumble::VoxelMesh* mesh = voxelMesh.Get()) mesh->DeleteVoxel(box->Metadata.VoxelPosition);
  detachedColliders.erase(it);
}

void VoxelMeshCollider::Update() {
  crumble::VoxelMesh* mesh = voxelMesh.Get();
  float now = host::GameTime();
  // From the last down, so that removals do not disturb the walk.
  for (size_t i = detachedColliders.size(); i-- > 0;) {
    VoxelCollider* box = detachedColliders[i];
    // The voxel's quads are drawn where the box is, turned as it is and enlarged by its scale.
    // Without its mesh a piece has nothing to draw, but it still expires and its box goes back.
    if (mesh) {
      Mat4 placement = glm::scale(box->GetTransform().LocalToWorldMatrix(), Vec3(box->Scale));
      mesh->SetVoxelPosition(box->Metadata.VoxelPosition, placement);
    }
    if (now > box->EnabledAt + DetachedVoxelsLifetiem) {
      ReleaseDetachedCollider(box);
      if (VoxelCollidersPool* pool = SingletonVoxelCollidersPool::Pool()) pool->Release(box);
    }
  }
}

void VoxelMeshCollider::OnDestroy() {
  if (VoxelCollidersPool* pool = SingletonVoxelCollidersPool::Pool())
    for (VoxelCollider* box : detachedColliders) pool->Release(box);
  if (host::BoxSetCollider* boxes = attachedBoxes.Get()) GameObject().GetEngine().Destroy(&boxes->GameObject());
  attachedBoxes.Reset();
  allocatedCollidersMapping.Dispose();
  cellOfBox.clear();
  attachedCount = 0;
  detachedColliders.clear();
}

void VoxelColliderTrigger::OnTriggerEnter(host::Collider& other) {
  VoxelMeshCollider* builder = other.GameObject().GetComponent<VoxelMeshCollider>();
  // A mesh's attached boxes live on an object of their own: the contact comes from them, and the
  // builder they belong to is the one to finish.
  if (auto* boxes = dynamic_cast<host::BoxSetCollider*>(&other); !builder && boxes)
    if (auto* owner = dynamic_cast<VoxelMeshCollider*>(boxes->Owner.Get()); owner && owner->AttachedBoxes() == boxes)
      builder = owner;
  if (builder && !builder->IsDestroyed()) builder->FinishGeneration();
}

namespace {
const bool registered = [] {
  host::RegisterComponent<VoxelMeshCollider>("VoxelMeshCollider", [](host::TypeBuilder<VoxelMeshCollider>& type) {
    type.Field("AttachedLayerIndex", &VoxelMeshCollider::AttachedLayerIndex, host::Between(0, 31))
        .Field("DetachedLayerIndex", &VoxelMeshCollider::DetachedLayerIndex, host::Between(0, 31))
        .Field("DetachedVoxelsLifetiem", &VoxelMeshCollider::DetachedVoxelsLifetiem, host::Between(0, 3600))
        .Field("GenerateStaticColliders", &VoxelMeshCollider::GenerateStaticColliders)
        .Field("CollidersGenerationSteps", &VoxelMeshCollider::CollidersGenerationSteps, host::Between(1, 1000))
        .Field("voxelMesh", &VoxelMeshCollider::voxelMesh);
  });
  host::RegisterComponent<VoxelColliderTrigger>("VoxelColliderTrigger");
  return true;
}();
}  // namespace

}  // namespace crumble
