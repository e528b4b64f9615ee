// VoxelData: what an asset stores for one voxel.
#pragma once

#include "host/math.h"

namespace crumble {

struct VoxelData {
  /// The voxel's colour.
  Rgba Color{0.0f};
  /// Toughness of the voxel's sides: the island search divides the cost of a sideways step out of
  /// this voxel by it. Voxels created at run time get 1. [Limit: > 0 for a finite step cost]
  float SideDurability = 1.0f;

  VoxelData() = default;
  VoxelData(Rgba color, float sideDurability) : Color(color), SideDurability(sideDurability) {}
  bool operator==(const VoxelData&) const = default;
};

}  // namespace crumble
