#include "physics/voxels_test.h"

#include <stdexcept>

#include "host/component_registry.h"
#include "host/object_template.h"
#include "host/physics/rigid_body.h"
#include "host/scene_object.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

void VoxelsTest::Start() {
  VoxelMesh* target = mesh.Get();
  if (!target) throw std::logic_error("VoxelsTest on \"" + GameObject().Name() + "\": no mesh is set");
  // Checked before the mesh is touched, so that a scene without a prototype leaves it as authored.
  if (!prototype) throw std::logic_error("VoxelsTest on \"" + GameObject().Name() + "\": no prototype is set");
  const Rgba red(1, 0, 0, 1), blue(0, 0, 1, 1);
  for (int x = 0; x <= 3; ++x)
    for (int y = 15; y <= 18; ++y)
      for (int z = 0; z <= 3; ++z) {
        target->CreateVoxel(Vec3i(x, y, z), red);
        target->SetVoxelColor(Vec3i(x, y, z), blue);
      }
  // Copy the coordinates first: instantiating runs game code that could touch the mesh.
  std::vector<Vec3i> voxels;
  for (const auto& [v, data] : target->GetVoxelMeshAsset()->GetVoxelData()) voxels.push_back(v);
  for (Vec3i v : voxels) {
    host::SceneObject* copy = host::Instantiate(*prototype, &GameObject());
    Vec3 at = target->GetDefaultVoxelWorldPosition(v);
    if (auto* body = copy->GetComponent<host::RigidBody>())
      body->SetPosition(at);
    else
      copy->GetTransform().SetPosition(at);
    objects[v] = host::Ref<host::SceneObject>(copy);
  }
}

void VoxelsTest::Update() {
  VoxelMesh* target = mesh.Get();
  if (!target) return;
  // Deleting an already deleted voxel does nothing, so destroyed copies need no bookkeeping.
  for (const auto& [v, copy] : objects)
    if (!copy) target->DeleteVoxel(v);
}

namespace {
const bool registered = host::RegisterComponent<VoxelsTest>("VoxelsTest", [](host::TypeBuilder<VoxelsTest>& type) {
  type.Field("mesh", &VoxelsTest::mesh).Field("prototype", &VoxelsTest::prototype);
});
}  // namespace

}  // namespace crumble
