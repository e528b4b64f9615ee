// VoxelsTest, for the developers' voxel test scene: before the first frame it adds a 4 × 4 × 4 block
// of blue voxels to `mesh` and places one copy of `prototype` on every voxel of the mesh; whenever
// a copy is destroyed, its voxel is deleted from the mesh in the next frame.
#pragma once

#include <memory>

#include <tsl/ordered_map.h>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host {
class ObjectTemplate;
class SceneObject;
}  // namespace crumble::host

namespace crumble {

class VoxelMesh;

class VoxelsTest : public host::Component {
 public:
  /// The mesh whose voxels get copies.
  host::Ref<VoxelMesh> mesh;
  /// The template of the copies (a template asset: nothing of it stays in the scene).
  std::shared_ptr<host::ObjectTemplate> prototype;

  void Start() override;
  void Update() override;

  /// The copy of each voxel; a destroyed copy reads as null.
  const tsl::ordered_map<Vec3i, host::Ref<host::SceneObject>>& Objects() const { return objects; }

 private:
  tsl::ordered_map<Vec3i, host::Ref<host::SceneObject>> objects;
};

}  // namespace crumble
