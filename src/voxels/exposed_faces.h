// ExposedFaces: which sides of a set of voxels face an empty cell, found for all of them at once.
//
// The voxels are kept as one bit per cell in 64-bit words along x: row (y, z) of their box is a run
// of words, bit i of word w standing for x = lowest x + 64 w + i. Every row has an empty word before
// and after it, and the box an empty row all round, so the cells next to any voxel always have a
// word to be read from. A side is exposed where the cell next to it is empty: the up side of voxel
// i is exposed when bit i of the row above is clear, the +x side when bit i of the row's word
// shifted down by one (with the next word's lowest bit carried in) is clear. Asking for one voxel's
// sides is seven reads from the few words around it.
//
// Sides are numbered as everywhere in the mesh: 0 up (+y), 1 down, 2 +x, 3 -x, 4 +z, 5 -z.
// Value type; owns its words. Works for any box whose cells a SpatialDictionary could index. Large
// maps are read in parts on the job workers (work_parts.h); the result is the same either way.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "host/math.h"
#include "voxels/spatial_dictionary.h"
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
    const uint64_t* here = &occupied_[size_t(WordOf(c.y, c.z) + (c.x >> 6))];
    // Bit `bit` of each word is the neighbour on that side.
    const uint64_t neighbours[6] = {
        here[rowStride_],   here[-rowStride_],  (here[0] >> 1) | (here[1] << 63), (here[0] << 1) | (here[-1] >> 63),
        here[sliceStride_], here[-sliceStride_]};
    int bit = c.x & 63;
    uint8_t mask = 0;
    for (int i = 0; i < 6; ++i) mask |= uint8_t(((~neighbours[i] >> bit) & 1u) << i);
    return mask;
  }

  /// Exposed sides of all voxels together (a walk over every word).
  int64_t Count() const;

  /// Marks as not present the cells of `grid` (a SpatialDictionary or a VoxelInfoGrid) that hold
  /// none of the voxels, in grid rows [firstRow, endRow) (row y + z × size y holds the cells of that
  /// y and z). Threads may clear disjoint rows while others set the voxels' cells. [Limit: the grid
  /// covers the voxels' box; 0 <= firstRow <= endRow <= size y × size z]
  template <class Grid>
  void ClearCellsWithoutVoxels(Grid& grid, int firstRow, int endRow) const {
    const int64_t gridX = grid.Size().x, gridY = grid.Size().y;
    const Vec3i start = lowest_ - grid.Min();  // the voxels' box in grid cells
    for (int row = firstRow; row < endRow; ++row) {
      const int64_t rowStart = int64_t(row) * gridX;
      const int64_t y = row % gridY - start.y, z = row / gridY - start.z;
      if (y < 0 || z < 0 || y >= size_.y || z >= size_.z) {
        grid.ClearCells(rowStart, gridX);
        continue;
      }
      grid.ClearCells(rowStart, start.x);
      grid.ClearCells(rowStart + start.x + size_.x, gridX - start.x - size_.x);
      const uint64_t* words = &occupied_[size_t(WordOf(y, z))];
      for (int64_t w = 0; w < wordsPerRow_; ++w) {
        uint64_t empty = ~words[w];
        int64_t cellsInWord = std::min<int64_t>(64, size_.x - 64 * w);
        if (cellsInWord < 64) empty &= (uint64_t(1) << cellsInWord) - 1;
        for (; empty; empty &= empty - 1) grid.ClearCells(rowStart + start.x + 64 * w + std::countr_zero(empty), 1);
      }
    }
  }

 private:
  /// Position in occupied_ of word 0 of row (y, z), box-relative; y and z may be -1 or the size.
  int64_t WordOf(int64_t y, int64_t z) const { return (z + 1) * sliceStride_ + (y + 1) * rowStride_ + 1; }

  Vec3i lowest_;
  Vec3i size_;
  int64_t wordsPerRow_ = 0;  // words that hold voxels
  int64_t rowStride_ = 0;    // words per row, the empty one at each end included
  int64_t sliceStride_ = 0;  // words per z slice, the empty rows included
  /// The occupancy words, z slowest, empty words and rows all round.
  std::vector<uint64_t> occupied_;
};

}  // namespace crumble
