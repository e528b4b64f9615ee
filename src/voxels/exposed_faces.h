// ExposedFaces: which sides of a set of voxels face an empty cell, found for all of them at once.
//
// The voxels are kept as one bit per cell in 64-bit words along x: row (y, z) of their box is a run
// of words, bit i of word w standing for x = lowest x + 64 w + i. A side is exposed where the cell
// next to it is empty, so for 64 voxels at a time the exposed up sides are the row's word and-not
// the word of the row above, and the exposed +x sides are the word and-not itself shifted down by
// one (with the next word's lowest bit carried in). Six such words per word of voxels are worked
// out once; asking for one voxel's sides is then six bit reads from one place.
//
// Sides are numbered as everywhere in the mesh: 0 up (+y), 1 down, 2 +x, 3 -x, 4 +z, 5 -z.
// Value type; owns its words. Works for any box whose cells a SpatialDictionary could index.
#pragma once

#include <cstdint>
#include <vector>

#include "host/math.h"
#include "voxels/voxel_mesh_asset.h"

namespace crumble {

class ExposedFaces {
 public:
  /// The box of `voxels`, both corners inclusive (for an empty map: the cell at the origin).
  static BoxInt BoxOf(const VoxelDataMap& voxels);

  /// The exposed sides of every voxel of `voxels`, whose coordinates all lie in `box` (from its
  /// minimum corner to minimum + size, both inclusive, as BoxOf gives it).
  ExposedFaces(const VoxelDataMap& voxels, BoxInt box);
  explicit ExposedFaces(const VoxelDataMap& voxels) : ExposedFaces(voxels, BoxOf(voxels)) {}

  /// Bit i set when side i of the voxel faces an empty cell. [Limit: a voxel of the map]
  uint8_t SidesOf(Vec3i voxel) const {
    Vec3i c = voxel - lowest_;
    const uint64_t* sides = &faces_[size_t(6 * (int64_t(c.y + c.z * int64_t(size_.y)) * wordsPerRow_ + (c.x >> 6)))];
    int bit = c.x & 63;
    uint8_t mask = 0;
    for (int i = 0; i < 6; ++i) mask |= uint8_t(((sides[i] >> bit) & 1u) << i);
    return mask;
  }

  /// Exposed sides of all voxels together.
  int64_t Count() const { return count_; }

 private:
  /// First word of row (y, z) of the occupancy words, which have an empty row all round (y and z
  /// from -1 to size), so that the rows next to any voxel's row exist.
  int64_t OccupancyRow(int64_t y, int64_t z) const {
    return ((z + 1) * (int64_t(size_.y) + 2) + (y + 1)) * wordsPerRow_;
  }

  Vec3i lowest_;
  Vec3i size_;
  int64_t wordsPerRow_ = 0;
  /// Six words per word of voxels (row by row, y fastest): the voxels whose side 0 ... 5 is exposed.
  std::vector<uint64_t> faces_;
  int64_t count_ = 0;
};

}  // namespace crumble
