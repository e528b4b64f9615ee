// Written .vox models read back as they were made.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "voxels/vox_file.h"
#include "voxels/vox_writer.h"

namespace crumble {
namespace {

TEST(VoxWriterTest, AWrittenModelReadsBackVoxelForVoxel) {
  // An L of three colours, placed away from the origin and taller than deep (so the y-up to z-up
  // swap of the axes shows).
  std::vector<std::pair<Vec3i, Rgba>> voxels;
  voxels.reserve(15);
  for (int y = 0; y < 9; ++y) voxels.push_back({Vec3i(4, 10 + y, -3), Rgba(1, 0, 0, 1)});
  // Starts at 1 because the column has already placed the corner voxel (4, 10, -3).
  for (int x = 1; x < 6; ++x) voxels.push_back({Vec3i(4 + x, 10, -3), Rgba(0, 0.6f, 0, 1)});
  voxels.push_back({Vec3i(4, 10, -2), Rgba(0.2f, 0.4f, 1, 1)});
  VoxScene scene = MakeVoxScene(voxels);
  // x runs from 4 to 9, y from 10 to 18 and z from -3 to -2, which gives 6, 9 and 2 cells.
  EXPECT_EQ(scene.Size, Vec3i(6, 9, 2));

  testing::TempFolder folder;
  WriteVoxFile(folder.Path() / "l.vox", scene);
  VoxScene read = ReadVoxFile(folder.Path() / "l.vox");
  EXPECT_EQ(read.Size, scene.Size);
  // Must stop the test on a mismatch, since the loop below advances the iterator without checking
  // for the end.
  ASSERT_EQ(read.Voxels.size(), voxels.size());
  auto it = read.Voxels.begin();
  for (const auto& [v, color] : voxels) {
    // The lowest corner of the model becomes the origin, and the voxels come back in the order
    // they were given.
    EXPECT_EQ(it->first, v - Vec3i(4, 10, -3));
    Rgba back = read.Palette[it->second];
    // Rounding to 8 bits moves a channel by at most half a step.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(back[c], color[c], 0.5f / 255.0f);
    ++it;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "l.vox.tmp"));
}

TEST(VoxWriterTest, RefusesModelsTheFormatCannotHold) {
  VoxScene scene;
  scene.Size = Vec3i(257, 1, 1);
  // The voxel itself is valid, so only the 257 cells along x can cause the refusal.
  scene.Voxels[Vec3i(0, 0, 0)] = 1;
  EXPECT_THROW(SerializeVox(scene), std::invalid_argument);
  scene.Size = Vec3i(4, 4, 4);
  // With a size of 4 the coordinates run from 0 to 3, so 4 is the first one outside.
  scene.Voxels[Vec3i(4, 0, 0)] = 1;
  EXPECT_THROW(SerializeVox(scene), std::invalid_argument);
  // Without this the voxel outside the box would still cause the throw, hiding whether index 0 is
  // refused.
  scene.Voxels.clear();
  scene.Voxels[Vec3i(1, 1, 1)] = 0;
  EXPECT_THROW(SerializeVox(scene), std::invalid_argument);
  EXPECT_THROW(MakeVoxScene({}), std::invalid_argument);
  EXPECT_THROW(WriteVoxFile("/nonexistent-folder/x.vox",
                            MakeVoxScene(std::vector<std::pair<Vec3i, Rgba>>{{Vec3i(0, 0, 0), Rgba(1.0f)}})),
               std::runtime_error);
}

}  // namespace
}  // namespace crumble
