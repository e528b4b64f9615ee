// A structure's navigation geometry is one box per vertical run of its static voxels, in column
// order: checked against runs found by sorting, for dense and sparse structures, tall columns whose
// runs cross 64 voxels, and after voxels are knocked out of a run, which names the region changed.
#include "ai/voxel_structure_nav_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "character/body_test_fixture.h"
#include "host/nav/nav_geometry.h"
#include "physics/voxel_mesh_collider.h"

namespace crumble {
namespace {

constexpr float VoxelSize = 0.1f;

using ColumnRun = std::tuple<int, int, int, int>;  // x, z, bottom, top

/// The runs of `voxels` by the plain way: sorted by (x, z, y) and joined.
std::vector<ColumnRun> ExpectedRuns(std::vector<Vec3i> voxels) {
  std::sort(voxels.begin(), voxels.end(),
            [](Vec3i a, Vec3i b) { return std::tie(a.x, a.z, a.y) < std::tie(b.x, b.z, b.y); });
  std::vector<ColumnRun> runs;
  for (Vec3i v : voxels) {
    if (!runs.empty()) {
      auto& [x, z, bottom, top] = runs.back();
      if (x == v.x && z == v.z && top + 1 == v.y) {
        top = v.y;
        continue;
      }
    }
    runs.emplace_back(v.x, v.z, v.y, v.y);
  }
  return runs;
}

/// The runs the source hands out (its boxes, back in voxels; the structure stands at the origin).
std::vector<ColumnRun> CollectedRuns(VoxelStructureNavSource& source) {
  host::NavGeometry geometry;
  source.CollectGeometry({Vec3(-1e6f), Vec3(1e6f)}, geometry);
  const std::vector<float>& v = geometry.Vertices();
  const std::vector<int>& t = geometry.Triangles();
  std::vector<ColumnRun> runs;
  const int trianglesPerBox = 12;
  for (int box = 0; box * trianglesPerBox < geometry.TriangleCount(); ++box) {
    Vec3 lo(1e9f), hi(-1e9f);
    for (int k = 0; k < 3 * trianglesPerBox; ++k) {
      size_t corner = size_t(t[size_t(3) * size_t(trianglesPerBox) * size_t(box) + size_t(k)]);
      const float* p = &v[3 * corner];
      lo = glm::min(lo, Vec3(p[0], p[1], p[2]));
      hi = glm::max(hi, Vec3(p[0], p[1], p[2]));
    }
    auto cell = [](float at) { return int(std::lround(at / VoxelSize)); };
    runs.emplace_back(cell(lo.x + VoxelSize / 2), cell(lo.z + VoxelSize / 2), cell(lo.y + VoxelSize / 2),
                      cell(hi.y - VoxelSize / 2));
  }
  return runs;
}

struct Case {
  const char* name;
  std::vector<Vec3i> voxels;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // A block with holes, at negative coordinates.
  std::vector<Vec3i> block;
  for (Vec3i v : testing::Block({-5, -3, -4}, {6, 9, 5}))
    if ((v.x * 7 + v.y * 13 + v.z * 5) % 4 != 0) block.push_back(v);
  cases.push_back({"block with holes", block});
  // Tall columns whose runs end and start at and across the 64th and 128th voxel.
  std::vector<Vec3i> tall;
  for (int y = 0; y < 200; ++y) {
    if (y != 63 && y != 128) tall.emplace_back(0, y, 0);
    if (y != 64) tall.emplace_back(1, y, 0);
    if (y < 64 || y > 64 + 64) tall.emplace_back(2, y, 3);
  }
  cases.push_back({"tall columns", tall});
  // A few voxels far apart: far more columns than voxels.
  cases.push_back({"sparse", {{-50, 0, 0}, {-50, 1, 0}, {50, 0, 90}, {0, 5, -10}, {0, 7, -10}}});
  return cases;
}

TEST(VoxelStructureNavSource, HasOneBoxPerVerticalRunInColumnOrder) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    host::Engine engine(options);
    testing::MakePool(engine);
    testing::TestStructure structure = testing::MakeStructure(engine, c.voxels, VoxelSize, Vec3(0.0f));
    VoxelStructureNavSource source(*structure.builder);
    EXPECT_FALSE(source.MarkChanged()) << "nothing changed";
    std::vector<ColumnRun> expected = ExpectedRuns(c.voxels);
    EXPECT_EQ(source.BoxCount(), int(expected.size()));
    EXPECT_EQ(CollectedRuns(source), expected);

    // Knock out the lowest voxel and one from the middle of the list: runs split and shrink.
    std::vector<Vec3i> gone = {
        *std::min_element(c.voxels.begin(), c.voxels.end(), [](Vec3i a, Vec3i b) { return a.y < b.y; }),
        c.voxels[c.voxels.size() / 2]};
    if (gone[0] == gone[1]) gone.pop_back();
    structure.builder->DetachVoxels(gone, nullptr, 1.0f, [](Vec3i) { return true; });
    std::optional<host::NavBounds> changed = source.MarkChanged();
    ASSERT_TRUE(changed);
    for (Vec3i v : gone) {
      Vec3 at = Vec3(float(v.x), float(v.y), float(v.z)) * VoxelSize;
      EXPECT_TRUE(changed->Overlaps({at, at})) << "the changed region holds the voxels that went";
    }
    std::vector<Vec3i> left;
    for (Vec3i v : c.voxels)
      if (std::find(gone.begin(), gone.end(), v) == gone.end()) left.push_back(v);
    EXPECT_EQ(CollectedRuns(source), ExpectedRuns(left));

    // One more voxel goes: the region is its column, not the structure.
    Vec3i last = left.back();
    structure.builder->DetachVoxels({last}, nullptr, 1.0f, [](Vec3i) { return true; });
    changed = source.MarkChanged();
    ASSERT_TRUE(changed);
    EXPECT_NEAR(changed->max.x - changed->min.x, VoxelSize, 1e-4f);
    EXPECT_NEAR(changed->max.z - changed->min.z, VoxelSize, 1e-4f);
    EXPECT_NEAR(0.5f * (changed->min.x + changed->max.x), float(last.x) * VoxelSize, 1e-4f);
  }
}

}  // namespace
}  // namespace crumble
