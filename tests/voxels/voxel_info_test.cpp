// A voxel's record in the grid keeps every slot, "no quad" included, in its 24-byte cell; a cleared
// cell is absent, while a present voxel with no side drawn is not.
#include "voxels/voxel_info.h"

#include <gtest/gtest.h>

namespace crumble {
namespace {

TEST(VoxelInfoCell, KeepsEverySlotAndTellsAnInteriorVoxelFromAnEmptyCell) {
  SpatialDictionary<VoxelInfo> grid(BoxInt{Vec3i(-2, 0, 0), Vec3i(4, 2, 2)});
  VoxelInfo interior(Vec3i(-1, 1, 1));  // every side hidden
  VoxelInfo drawn(Vec3i(2, 0, 0));
  const int32_t slots[6] = {0, -1, 65535, 16384, 100000000, 7};
  for (int side = 0; side < 6; ++side) drawn[side] = slots[side];
  grid.Set(interior.Voxel, interior);
  grid.Set(drawn.Voxel, drawn);

  VoxelInfo read;
  ASSERT_TRUE(grid.TryGetValue(interior.Voxel, read));
  EXPECT_EQ(read.Voxel, interior.Voxel) << "the coordinate is the cell's";
  for (int side = 0; side < 6; ++side) EXPECT_EQ(read[side], -1);
  ASSERT_TRUE(grid.TryGetValue(drawn.Voxel, read));
  EXPECT_EQ(read.Voxel, drawn.Voxel);
  for (int side = 0; side < 6; ++side) EXPECT_EQ(read[side], slots[side]) << "side " << side;

  EXPECT_FALSE(grid.ContainsKey({0, 0, 0})) << "a zero-filled cell";
  EXPECT_TRUE(grid.Delete(drawn.Voxel));
  EXPECT_FALSE(grid.TryGetValue(drawn.Voxel, read));
  EXPECT_EQ(read.first, 0) << "an absent record reads all zeros";
  grid.ClearCells(0, grid.Length());
  EXPECT_FALSE(grid.ContainsKey(interior.Voxel));
}

}  // namespace
}  // namespace crumble
