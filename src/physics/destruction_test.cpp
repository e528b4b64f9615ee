/*
 * On a space press, one overlap query around the object finds the hits, which are grouped by
 * builder so that each mesh is edited once for its whole list. The boxes handed back are then
 * pushed from the same centre.
 */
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

  std::vector<host::ColliderHit> hits;
  host::OverlapSphere(centre, BlastRadius, host::AllLayers, hits);

  // DetachVoxels appends to its result, so an uncleared list would push the previous blast's boxes
  // again.
  collidersByMesh.clear();
  detachedVoxels.clear();
  for (const host::ColliderHit& hit : hits) {
    Vec3i voxel;
    if (VoxelMeshCollider* builder = VoxelMeshCollider::AttachedVoxelOf(hit, voxel))
      collidersByMesh[builder].push_back(voxel);
  }

  for (auto& [builder, voxels] : collidersByMesh) builder->DetachVoxels(voxels, &detachedVoxels, 1.0f, {});

  host::Random& random = GameObject().GetEngine().GetRandom();
  // Each box draws its own force, from -10 × 30 = -300 up to 300.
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
