#include "physics/destruction_test.h"

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/random.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_mesh_collider.h"

namespace crumble {

void DestructionTest::Update() {
  if (!GameObject().GetEngine().GetInput().KeyWentDown("space")) return;
  Vec3 centre = GetTransform().Position();

  std::vector<VoxelCollider*> kept;
  for (host::Collider* hit : host::OverlapSphere(centre, BlastRadius, host::AllLayers))
    if (auto* box = hit->GameObject().GetComponent<VoxelCollider>(); box && !box->IsDetached) kept.push_back(box);

  collidersByMesh.clear();
  detachedVoxels.clear();
  for (VoxelCollider* box : kept)
    if (VoxelMeshCollider* builder = box->Metadata.ParentVoxelMeshCollider.Get())
      collidersByMesh[builder].push_back(box);

  for (auto& [builder, boxes] : collidersByMesh) {
    std::vector<Vec3i> voxels;
    voxels.reserve(boxes.size());
    for (VoxelCollider* box : boxes) voxels.push_back(box->Metadata.VoxelPosition);
    builder->DetachVoxels(voxels, &detachedVoxels, 1.0f, {});
  }

  host::Random& random = GameObject().GetEngine().GetRandom();
  for (VoxelCollider* box : detachedVoxels)
    if (host::RigidBody* body = box->RigidBody.Get())
      body->AddExplosionForce(random.Range(-10.0f, 10.0f) * 30.0f, centre, BlastRadius, 0.0f, host::ForceMode::Force);
}

void DestructionTest::OnDestroy() {
  collidersByMesh.clear();
  detachedVoxels.clear();
}

namespace {
const bool registered = host::RegisterComponent<DestructionTest>("DestructionTest");
}  // namespace

}  // namespace crumble
