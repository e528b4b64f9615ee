// VoxelSideInfo: the static description of one cube side — its normal, its opposite, how it turns
// the up-facing template, its cost in the island search and where its quad samples the texture.
#pragma once

#include <array>
#include <cstdint>

#include "host/math.h"

namespace crumble {

struct VoxelSideInfo {
  /// Index of the opposite side.
  int32_t OpositeIndex = 0;
  /// Outward normal; also the offset from a voxel to its neighbour across this side.
  Vec3i Normal;
  /// Shortest-arc rotation from up (0, 1, 0) to Normal (a half turn about x for down).
  Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
  /// Cost of crossing this side in the island search.
  float DistanceCost = 0.0f;
  /// True for the four horizontal sides.
  bool IsSide = false;
  /// Texture coordinates of the side's four vertices, in vertex order.
  std::array<Vec2, 4> UVs{};

  VoxelSideInfo() = default;
  /// `uvs` are the four corners before turning them by `uvRotation` degrees about their centre
  /// and scaling them into the first of 16 × 16 texture cells.
  VoxelSideInfo(Vec3i normal, int opositeIndex, float distanceCost, bool isSide, const std::array<Vec2, 4>& uvs,
                float uvRotation);
};

}  // namespace crumble
