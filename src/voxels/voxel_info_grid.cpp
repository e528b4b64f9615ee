/*
 * Forwards each store to whichever of two grids is in use, first copying narrow cells into wide
 * ones when a slot exceeds 65,533.
 */
#include "voxels/voxel_info_grid.h"

#include <span>

namespace crumble {

VoxelInfoGrid::VoxelInfoGrid(BoxInt bounds, bool wide, CellsUnfilled) : wide_(wide) {
  if (wide)
    wideGrid_ = WideGrid(bounds, WideGrid::CellsUnfilled{});
  else
    narrowGrid_ = NarrowGrid(bounds, NarrowGrid::CellsUnfilled{});
}

void VoxelInfoGrid::Set(Vec3i key, const VoxelInfo& info) {
  // Must precede the store: in a narrow cell, slot 65,534 + 2 wraps to 0, which for side 0 reads
  // as absent.
  if (!wide_ && !NarrowVoxelInfoCell::Fits(info)) Widen();
  if (wide_)
    wideGrid_.Set(key, info);
  else
    narrowGrid_.Set(key, info);
}

bool VoxelInfoGrid::TryAdd(Vec3i key, const VoxelInfo& info) {
  if (!wide_ && !NarrowVoxelInfoCell::Fits(info)) Widen();
  return wide_ ? wideGrid_.TryAdd(key, info) : narrowGrid_.TryAdd(key, info);
}

void VoxelInfoGrid::Dispose() {
  narrowGrid_.Dispose();
  wideGrid_.Dispose();
  wide_ = false;
}

void VoxelInfoGrid::Widen() {
  wide_ = true;
  if (!narrowGrid_.IsCreated()) return;  // TryAdd makes the first cells
  Vec3i min = narrowGrid_.Min();
  WideGrid wide(BoxInt{min, narrowGrid_.Max() - min}, WideGrid::CellsUnfilled{});
  // The loop below writes only present cells, so the unfilled rest must be made absent first.
  wide.ClearCells(0, wide.Length());
  // Both grids span the same box, so index i means the same coordinate in each.
  std::span<const NarrowGrid::Node> cells = narrowGrid_.Data();
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].Present()) wide.SetAt(int64_t(i), cells[i].Read(Vec3i::Zero()));  // a wide cell keeps no coordinate
  wideGrid_ = std::move(wide);
  narrowGrid_.Dispose();
}

}  // namespace crumble
