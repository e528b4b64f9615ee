/*
 * Finds an asset's extent with one scan of its voxels, and copies an asset without the cached
 * result.
 */
#include "voxels/voxel_mesh_asset.h"

namespace crumble {

BoxInt VoxelMeshAsset::Bounds() const {
  if (bounds) return *bounds;
  if (voxelData.empty()) return BoxInt{Vec3i::Zero(), Vec3i::Zero()};
  // Starting from a real voxel keeps the origin out of the box: x values 2 and 5 give minimum 2
  // and size 3.
  Vec3i lowest = voxelData.begin()->first;
  Vec3i highest = lowest;
  for (const auto& [v, data] : voxelData) {
    lowest = Min(lowest, v);
    highest = Max(highest, v);
  }
  bounds = BoxInt{lowest, highest - lowest};
  return *bounds;
}

std::shared_ptr<VoxelMeshAsset> VoxelMeshAsset::Duplicate() const {
  auto copy = std::make_shared<VoxelMeshAsset>();
  copy->Name = Name;
  copy->Target = Target;
  copy->Durability = Durability;
  copy->voxelData = voxelData;
  copy->swatches = swatches;
  return copy;
}

}  // namespace crumble
