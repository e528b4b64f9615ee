// VoxelInfoGrid: the side records (VoxelInfo) of a voxel mesh, one cell per coordinate of a box, as
// a SpatialDictionary keeps them. A record holds six slot numbers: while they all fit 16 bits the
// cells are 12 bytes, and the grid widens itself, once, to 24-byte cells with 32-bit slots when a
// record with a larger slot is stored. Most meshes never need the wide cells: 16 bits reach 65,534
// slots, four times the slots that 16-bit indices draw.
//
// Ownership and threads as for SpatialDictionary: a copy aliases the cells and may be read by a
// parallel job until the owner's next Dispose, growing TryAdd or widening store, all on the main
// thread while no job reads. SetAt and ClearCells write disjoint cells from several threads; they
// never widen (a builder that stores larger slots makes the grid wide first).
#pragma once

#include <cstdint>

#include "host/math.h"
#include "voxels/spatial_dictionary.h"
#include "voxels/voxel_info.h"

namespace crumble {

/// A side record in 12 bytes: each slot kept as slot + 2 in 16 bits (1 for no quad), so that a
/// zero-filled cell reads as absent. Holds only records whose slots all fit (FitsNarrowCell).
struct NarrowVoxelInfoCell {
  uint16_t slots[6];

  /// The largest slot a narrow cell keeps.
  static constexpr int32_t MaxSlot = 65535 - 2;
  static bool Fits(const VoxelInfo& info) {
    for (int side = 0; side < 6; ++side)
      if (info[side] > MaxSlot) return false;
    return true;
  }

  bool Present() const { return slots[0] != 0; }
  VoxelInfo Read(Vec3i key) const {
    if (!Present()) return VoxelInfo();
    VoxelInfo info(key);
    for (int side = 0; side < 6; ++side) info[side] = int32_t(slots[side]) - 2;
    return info;
  }
  static NarrowVoxelInfoCell Holding(const VoxelInfo& info) {
    NarrowVoxelInfoCell cell;
    for (int side = 0; side < 6; ++side) cell.slots[side] = uint16_t(info[side] < 0 ? 1 : info[side] + 2);
    return cell;
  }
  static NarrowVoxelInfoCell Absent() { return NarrowVoxelInfoCell{}; }
};
static_assert(sizeof(NarrowVoxelInfoCell) == 12);

class VoxelInfoGrid {
 public:
  using NarrowGrid = SpatialDictionary<VoxelInfo, NarrowVoxelInfoCell>;
  using WideGrid = SpatialDictionary<VoxelInfo>;
  using CellsUnfilled = WideGrid::CellsUnfilled;

  /// An unusable grid (no cells) until constructed from a box.
  VoxelInfoGrid() = default;
  /// Covers the box as SpatialDictionary(bounds, CellsUnfilled) does: the builder writes every cell
  /// (SetAt or ClearCells) before the grid is read. Wide cells from the start when `wide`.
  VoxelInfoGrid(BoxInt bounds, bool wide, CellsUnfilled);

  bool IsWide() const { return wide_; }
  bool IsCreated() const { return wide_ ? wideGrid_.IsCreated() : narrowGrid_.IsCreated(); }
  Vec3i Min() const { return wide_ ? wideGrid_.Min() : narrowGrid_.Min(); }
  Vec3i Max() const { return wide_ ? wideGrid_.Max() : narrowGrid_.Max(); }
  Vec3i Size() const { return wide_ ? wideGrid_.Size() : narrowGrid_.Size(); }
  /// Number of cells.
  int64_t Length() const { return wide_ ? wideGrid_.Length() : narrowGrid_.Length(); }
  /// Memory of the cells. [Units: B]
  int64_t CellBytes() const {
    return wide_ ? wideGrid_.Length() * int64_t(sizeof(WideGrid::Node))
                 : narrowGrid_.Length() * int64_t(sizeof(NarrowGrid::Node));
  }

  bool ContainsKey(Vec3i key) const { return wide_ ? wideGrid_.ContainsKey(key) : narrowGrid_.ContainsKey(key); }
  bool TryGetValue(Vec3i key, VoxelInfo& info) const {
    return wide_ ? wideGrid_.TryGetValue(key, info) : narrowGrid_.TryGetValue(key, info);
  }
  /// Stores the record as present (an outside key is ignored), widening the grid first when its
  /// slots need it.
  void Set(Vec3i key, const VoxelInfo& info);
  /// Stores the record, growing the box when the key is outside and widening when its slots need
  /// it; returns whether the key was new.
  bool TryAdd(Vec3i key, const VoxelInfo& info);
  /// Removes the key; returns whether it was present.
  bool Delete(Vec3i key) { return wide_ ? wideGrid_.Delete(key) : narrowGrid_.Delete(key); }
  void Dispose();

  /// As SpatialDictionary's. [Limit: a key inside the box of a created grid]
  int64_t CellIndexOf(Vec3i key) const { return wide_ ? wideGrid_.CellIndexOf(key) : narrowGrid_.CellIndexOf(key); }
  /// Writes the record into the cell at `cellIndex` without widening. [Limit: 0 <= cellIndex <
  /// Length(); on a narrow grid, every slot at most NarrowVoxelInfoCell::MaxSlot]
  void SetAt(int64_t cellIndex, const VoxelInfo& info) {
    if (wide_)
      wideGrid_.SetAt(cellIndex, info);
    else
      narrowGrid_.SetAt(cellIndex, info);
  }
  void ClearCells(int64_t firstCell, int64_t count) {
    if (wide_)
      wideGrid_.ClearCells(firstCell, count);
    else
      narrowGrid_.ClearCells(firstCell, count);
  }

 private:
  /// Moves every record into wide cells over the same box.
  void Widen();

  bool wide_ = false;
  NarrowGrid narrowGrid_;
  WideGrid wideGrid_;
};

}  // namespace crumble
