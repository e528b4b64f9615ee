#include "physics/voxel_mesh_collider.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "host/clock.h"
#include "host/component_registry.h"
#include "host/physics/collider.h"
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

VoxelCollider* VoxelMeshCollider::AttachedColliderOf(Vec3i voxel) const {
  auto it = allocatedCollidersMapping.find(voxel);
  return it == allocatedCollidersMapping.end() ? nullptr : it->second;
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
  if (GenerateStaticColliders) GenerationStep();
}

void VoxelMeshCollider::GenerationStep() {
  if (currentGenerationStep >= CollidersGenerationSteps) return;
  size_t step = size_t(std::max(1, CollidersGenerationSteps));
  const crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  // The snapshot keeps its order, so the thinning stays even; but a voxel knocked loose or deleted
  // since it was taken gets no box: an attached box there would be an invisible wall, and a hit on
  // it would knock the same voxel loose a second time.
  for (size_t i = size_t(currentGenerationStep); i < voxelsList.size(); i += step) {
    Vec3i v = voxelsList[i];
    if (mesh.HasVoxel(v) && !mesh.IsDetached(v)) CreateAttachedBox(v);
  }
  ++currentGenerationStep;
}

void VoxelMeshCollider::CreateAttachedBox(Vec3i voxel) {
  using namespace VoxelColliderExtensions;
  crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  VoxelColliderMetadata data{voxelMesh, voxel, host::Ref<VoxelMeshCollider>(this)};
  // Pop → AtPosition → WithData → WithSize → WithLayer → AsStatic → AsActive.
  VoxelCollider& box = AsActive(AsStatic(
      WithLayer(WithSize(WithData(AtPosition(RequirePool().Pop(), mesh.GetDefaultVoxelWorldPosition(voxel)), data),
                         mesh.VoxelSize()),
                AttachedLayerIndex)));
  allocatedColliders.insert(&box);
  allocatedCollidersMapping[voxel] = &box;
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
  using namespace VoxelColliderExtensions;
  crumble::VoxelMesh& mesh = RequireMesh(voxelMesh, GameObject());
  VoxelCollidersPool& pool = RequirePool();
  for (Vec3i v : voxels) {
    bool deleted = deleteVoxel && deleteVoxel(v);
    if (deleted)
      mesh.DeleteVoxel(v);
    else
      mesh.DetachVoxel(v);

    // The attached box leaves every record of it before it goes back to the pool, so that no
    // later call can release it a second time while someone else uses it.
    if (auto it = allocatedCollidersMapping.find(v); it != allocatedCollidersMapping.end()) {
      VoxelCollider* attached = it->second;
      allocatedCollidersMapping.erase(it);
      allocatedColliders.unordered_erase(attached);
      pool.Release(attached);
    }
    if (deleted) continue;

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
  detachedVoxelsCount = initialVoxelsCount - mesh.VoxelsCount();
  OnUpdated.Raise();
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
  if (VoxelCollidersPool* pool = SingletonVoxelCollidersPool::Pool()) {
    for (VoxelCollider* box : allocatedColliders) pool->Release(box);
    for (VoxelCollider* box : detachedColliders) pool->Release(box);
  }
  allocatedColliders.clear();
  allocatedCollidersMapping.clear();
  detachedColliders.clear();
}

void VoxelColliderTrigger::OnTriggerEnter(host::Collider& other) {
  if (auto* builder = other.GameObject().GetComponent<VoxelMeshCollider>()) builder->FinishGeneration();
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
