#include "voxels/exposed_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/jobs.h"

#include "voxels/voxel_mesh.h"
#include "voxels/work_parts.h"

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

// A map large enough to be read in parts, in shuffled order, so that parts share occupancy words:
// the same sides, count and box on one worker and on several.
TEST(ExposedFacesTest, AMapReadInPartsGivesTheSameSidesOnAnyNumberOfWorkers) {
  std::vector<Vec3i> cells;
  for (int z = 0; z < 20; ++z)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 70; ++x) cells.push_back(Vec3i(x - 3, y + 8, z - 40));
  std::mt19937 rng(11);
  std::shuffle(cells.begin(), cells.end(), rng);
  VoxelDataMap voxels;
  for (Vec3i c : cells)
    if (rng() % 100 < 80) voxels[c] = VoxelData(Rgba(1), 1);
  ASSERT_GT(voxels.size(), size_t(2 * VoxelsPerPart));
  for (int workers : {1, 5}) {
    host::SetJobWorkerCount(workers);
    BoxInt box = ExposedFaces::BoxOf(voxels);
    EXPECT_EQ(box.min, Vec3i(-3, 8, -40));
    EXPECT_EQ(box.Max(), Vec3i(66, 37, -21));
    ExposedFaces faces(voxels, box);
    int64_t count = 0;
    for (const auto& [v, data] : voxels) {
      uint8_t expected = SidesByLookup(voxels, v);
      ASSERT_EQ(faces.SidesOf(v), expected) << "voxel (" << v.x << ", " << v.y << ", " << v.z << ") on " << workers;
      count += __builtin_popcount(expected);
    }
    EXPECT_EQ(faces.Count(), count);
  }
  host::SetJobWorkerCount(0);
}

// A grid reaching past the voxels' box on every side (out to the origin), every cell first holding
// a stale value: cleared row range by row range, only the voxels' cells are left.
TEST(ExposedFacesTest, ClearingTheCellsWithoutVoxelsLeavesExactlyTheVoxels) {
  std::mt19937 rng(3);
  VoxelDataMap voxels;
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 70; ++x)
        if (rng() % 100 < 60) voxels[Vec3i(x + 5, y - 6, z + 2)] = VoxelData(Rgba(1), 1);
  BoxInt box = ExposedFaces::BoxOf(voxels);
  ExposedFaces faces(voxels, box);
  Vec3i low = Min(box.min, Vec3i(-2, 0, 0)), high = Max(box.Max(), Vec3i(0, 1, 0)) + Vec3i(3, 1, 2);
  SpatialDictionary<int> grid(BoxInt{low, high - low}, SpatialDictionary<int>::CellsUnfilled{});
  for (int64_t cell = 0; cell < grid.Length(); ++cell) grid.SetAt(cell, 7);
  const int rows = grid.size.y * grid.size.z;
  faces.ClearCellsWithoutVoxels(grid, 0, rows / 3);
  faces.ClearCellsWithoutVoxels(grid, rows / 3, rows);
  for (int z = low.z; z <= high.z; ++z)
    for (int y = low.y; y <= high.y; ++y)
      for (int x = low.x; x <= high.x; ++x)
        ASSERT_EQ(grid.ContainsKey({x, y, z}), voxels.contains(Vec3i(x, y, z))) << x << ", " << y << ", " << z;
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
