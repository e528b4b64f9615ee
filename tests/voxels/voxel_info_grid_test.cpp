// A mesh's side records sit in 12-byte cells while every slot fits 16 bits, and move, all of them,
// into 24-byte cells when a larger slot is stored: records read the same before and after, "no
// quad" and absent cells included, also when the box grows at the same time.
#include "voxels/voxel_info_grid.h"

#include <gtest/gtest.h>

namespace crumble {
namespace {

// Slots fill the sides from 0 upwards, so the list may hold at most six; sides left out keep what
// the constructor gave them.
VoxelInfo Record(Vec3i voxel, std::initializer_list<int32_t> slots) {
  VoxelInfo info(voxel);
  int side = 0;
  for (int32_t slot : slots) info[side++] = slot;
  return info;
}

// A missing record ends only this helper, not the calling test, which goes on to its next check.
void ExpectRecord(const VoxelInfoGrid& grid, const VoxelInfo& expected) {
  VoxelInfo read;
  ASSERT_TRUE(grid.TryGetValue(expected.Voxel, read));
  EXPECT_EQ(read.Voxel, expected.Voxel);
  for (int side = 0; side < 6; ++side) EXPECT_EQ(read[side], expected[side]) << "side " << side;
}

VoxelInfoGrid ClearedGrid(BoxInt box) {
  VoxelInfoGrid grid(box, false, VoxelInfoGrid::CellsUnfilled{});
  // The grid is built with its cells unfilled, so they must be cleared before any lookup can tell
  // an absent voxel from a present one.
  grid.ClearCells(0, grid.Length());
  return grid;
}

TEST(VoxelInfoGrid, KeepsRecordsInNarrowCellsUntilASlotNeedsTheWideOnes) {
  // The second vector is the distance to the last cell, not a count: x runs from -1 to 2, so the
  // box holds 4 × 3 × 3 = 36 cells, or 432 bytes when narrow.
  VoxelInfoGrid grid = ClearedGrid(BoxInt{Vec3i(-1, 0, 0), Vec3i(3, 2, 2)});
  EXPECT_EQ(grid.CellBytes(), 4 * 3 * 3 * 12);
  const VoxelInfo interior(Vec3i(0, 1, 1));  // every side hidden
  const VoxelInfo top = Record({2, 2, 2}, {0, -1, NarrowVoxelInfoCell::MaxSlot, 7, -1, 65});
  grid.Set(interior.Voxel, interior);
  grid.Set(top.Voxel, top);
  ASSERT_FALSE(grid.IsWide()) << "every slot fits";
  ExpectRecord(grid, interior);
  ExpectRecord(grid, top);
  EXPECT_FALSE(grid.ContainsKey({-1, 0, 0})) << "a cleared cell";

  // One slot past the narrow limit is enough to widen the whole grid, so the two earlier records
  // are read again to show they survived the move.
  const VoxelInfo far = Record({1, 0, 0}, {NarrowVoxelInfoCell::MaxSlot + 1, 100000000, -1, -1, -1, 3});
  grid.Set(far.Voxel, far);
  ASSERT_TRUE(grid.IsWide());
  EXPECT_EQ(grid.CellBytes(), 4 * 3 * 3 * 24);
  ExpectRecord(grid, interior);
  ExpectRecord(grid, top);
  ExpectRecord(grid, far);
  EXPECT_FALSE(grid.ContainsKey({-1, 0, 0}));
  EXPECT_TRUE(grid.Delete(top.Voxel));
  EXPECT_FALSE(grid.ContainsKey(top.Voxel));
}

TEST(VoxelInfoGrid, ARecordOutsideTheBoxGrowsItAndWidensWhenItMust) {
  // The first round only grows the box; the second must grow and widen it in a single add.
  for (int32_t slot : {12, NarrowVoxelInfoCell::MaxSlot + 1}) {
    VoxelInfoGrid grid = ClearedGrid(BoxInt{Vec3i(0, 0, 0), Vec3i(1, 1, 1)});
    const VoxelInfo inside = Record({1, 1, 1}, {4, -1, -1, -1, -1, -1});
    const VoxelInfo outside = Record({-3, 5, 0}, {slot, -1, -1, -1, -1, 2});
    EXPECT_TRUE(grid.TryAdd(inside.Voxel, inside));
    EXPECT_TRUE(grid.TryAdd(outside.Voxel, outside));
    EXPECT_FALSE(grid.TryAdd(outside.Voxel, outside)) << "not new the second time";
    EXPECT_EQ(grid.IsWide(), slot > NarrowVoxelInfoCell::MaxSlot);
    // Only the sides that need it move: x reaches down to -3 and y up to 5, while z stays at 0 to
    // 1.
    EXPECT_EQ(grid.Min(), Vec3i(-3, 0, 0));
    EXPECT_EQ(grid.Max(), Vec3i(1, 5, 1));
    ExpectRecord(grid, inside);
    ExpectRecord(grid, outside);
    EXPECT_FALSE(grid.ContainsKey({0, 0, 0}));
    EXPECT_FALSE(grid.ContainsKey({-2, 3, 0})) << "a grown cell";
    // Unlike TryAdd, Set does not grow the box, so a record for a new place outside must go
    // through TryAdd.
    grid.Set({9, 9, 9}, inside);  // outside: ignored
    EXPECT_FALSE(grid.ContainsKey({9, 9, 9}));
  }
}

TEST(VoxelInfoGrid, ACopyReadsTheOwnersCellsAndADisposedGridHoldsNothing) {
  VoxelInfoGrid grid = ClearedGrid(BoxInt{Vec3i(0, 0, 0), Vec3i(2, 0, 0)});
  const VoxelInfo record = Record({2, 0, 0}, {1, 2, 3, 4, 5, 6});
  grid.Set(record.Voxel, record);
  // The copy is read before the owner is disposed, while the cells are still there.
  VoxelInfoGrid view = grid;
  ExpectRecord(view, record);
  grid.Dispose();
  EXPECT_FALSE(grid.IsCreated());
  // Lookups on a disposed grid report the voxel as absent, so callers need not test IsCreated
  // first.
  EXPECT_FALSE(grid.ContainsKey(record.Voxel));
  VoxelInfo read;
  EXPECT_FALSE(grid.TryGetValue(record.Voxel, read));
}

}  // namespace
}  // namespace crumble
