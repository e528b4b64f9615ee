#include "voxels/exposed_faces.h"

#include <gtest/gtest.h>

#include <random>

#include "voxels/voxel_mesh.h"

namespace crumble {
namespace {

/// The sides of `v` whose neighbour the map does not hold, looked up one by one.
uint8_t SidesByLookup(const VoxelDataMap& voxels, Vec3i v) {
  uint8_t mask = 0;
  for (int i = 0; i < 6; ++i)
    if (!voxels.contains(v + VoxelMesh::sides[size_t(i)].Normal)) mask |= uint8_t(1 << i);
  return mask;
}

// Random fills of boxes whose rows end just before, on and just after the 64-voxel words, away
// from the origin on both sides, against a neighbour lookup per side.
TEST(ExposedFacesTest, MatchesNeighbourLookupsAcrossWordEdges) {
  const Vec3i sizes[] = {{1, 1, 1}, {63, 2, 3}, {64, 3, 2}, {65, 2, 2}, {129, 3, 3}, {7, 9, 8}};
  const Vec3i origins[] = {{0, 0, 0}, {-70, -3, 5}, {1000, -1, -40}};
  std::mt19937 rng(5);
  for (Vec3i size : sizes)
    for (Vec3i origin : origins)
      for (int fill : {30, 70, 100}) {
        VoxelDataMap voxels;
        for (int z = 0; z < size.z; ++z)
          for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
              if (int(rng() % 100) < fill) voxels[origin + Vec3i(x, y, z)] = VoxelData(Rgba(1), 1);
        if (voxels.empty()) continue;
        ExposedFaces faces(voxels);
        int64_t count = 0;
        for (const auto& [v, data] : voxels) {
          uint8_t expected = SidesByLookup(voxels, v);
          ASSERT_EQ(faces.SidesOf(v), expected) << "voxel (" << v.x << ", " << v.y << ", " << v.z << ") of a " << size.x
                                                << "x" << size.y << "x" << size.z << " box";
          count += __builtin_popcount(expected);
        }
        EXPECT_EQ(faces.Count(), count);
      }
}

TEST(ExposedFacesTest, BoxOfSpansTheVoxelsAndAnEmptyMapCountsNothing) {
  VoxelDataMap voxels;
  EXPECT_EQ(ExposedFaces(voxels).Count(), 0);
  voxels[Vec3i(-2, 5, 1)] = VoxelData(Rgba(1), 1);
  voxels[Vec3i(3, 4, 9)] = VoxelData(Rgba(1), 1);
  BoxInt box = ExposedFaces::BoxOf(voxels);
  EXPECT_EQ(box.min, Vec3i(-2, 4, 1));
  EXPECT_EQ(box.Max(), Vec3i(3, 5, 9));
  EXPECT_EQ(ExposedFaces(voxels).Count(), 12);
}

}  // namespace
}  // namespace crumble
