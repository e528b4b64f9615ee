// DestructionTest, for the developers' destruction test scene: pressing space blasts every attached
// voxel box within 2 m of the component's object loose as a falling piece and pushes the pieces
// about with random explosion forces.
// Main thread only; the falling boxes it lists belong to the pool's object.
#pragma once

#include <vector>

#include <tsl/ordered_map.h>

#include "host/component.h"
#include "host/math.h"

namespace crumble {

class VoxelCollider;
class VoxelMeshCollider;

class DestructionTest : public host::Component {
 public:
  static constexpr float BlastRadius = 2.0f;

  /// The attached voxels of the last blast grouped by their builder, in order of first appearance.
  /// Shared by every DestructionTest; valid until the next blast.
  static inline tsl::ordered_map<VoxelMeshCollider*, std::vector<Vec3i>> collidersByMesh;

  void Update() override;
  /// Forgets the last blast's groups: their builders go with this scene.
  void OnDestroy() override;

  /// The falling boxes of the last blast.
  const std::vector<VoxelCollider*>& DetachedVoxels() const { return detachedVoxels; }

 private:
  std::vector<VoxelCollider*> detachedVoxels;
};

}  // namespace crumble
