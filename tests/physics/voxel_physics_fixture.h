// Shared by the voxel physics tests: an engine with the program-wide box pool, and a voxel mesh
// with its collider builder, built as content builds objects (fields set, then awake).
#pragma once

#include <memory>
#include <vector>

#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "physics/voxel_colliders_pool.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_mesh_asset.h"

namespace crumble::physics_test {

inline std::shared_ptr<VoxelMeshAsset> BlockAsset(Vec3i size) {
  auto asset = std::make_shared<VoxelMeshAsset>();
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y)
      for (int z = 0; z < size.z; ++z)
        asset->GetVoxelData()[Vec3i(x, y, z)] = VoxelData(Rgba(0.8f, 0.4f, 0.2f, 1), 1.0f);
  return asset;
}

struct MeshSettings {
  int steps = 3;
  bool generate = true;
  float lifetime = 10.0f;
  float voxelSize = 0.1f;
  Vec3 position{0.0f};
};

/// A voxel mesh with its builder on one object.
inline VoxelMeshCollider* AddVoxelStructure(host::Engine& engine, std::shared_ptr<VoxelMeshAsset> asset,
                                            const MeshSettings& settings = {}) {
  host::SceneObject* object = engine.CreateObject("Structure");
  object->SetActive(false);
  object->GetTransform().SetPosition(settings.position);
  object->AddComponent<host::MeshFilter>();
  object->AddComponent<host::MeshRenderer>();
  auto* mesh = object->AddComponent<VoxelMesh>();
  mesh->meshAsset = std::move(asset);
  mesh->voxelSize = settings.voxelSize;
  auto* builder = object->AddComponent<VoxelMeshCollider>();
  builder->voxelMesh.Reset(mesh);
  builder->CollidersGenerationSteps = settings.steps;
  builder->GenerateStaticColliders = settings.generate;
  builder->DetachedVoxelsLifetiem = settings.lifetime;
  object->SetActive(true);
  return builder;
}

/// An engine with the pool made as at start-up (boxes built in code: no content folder).
struct PoolRig {
  PoolRig() {
    SingletonVoxelCollidersPool::Init();
    pool = SingletonVoxelCollidersPool::Pool();
  }
  host::Engine engine;
  VoxelCollidersPool* pool = nullptr;
};

}  // namespace crumble::physics_test
