/*
 * Checks how a body stage turns two initial sizes and two powers into real sizes and a list of
 * shell slots. Sizes follow the fields as soon as those change, but the slots are stored and stay
 * as they are until GenerateVoxels runs, so the fields must be set first. Stage does both in that
 * order. The last test loads the stage files from the content folder, compares each with the one
 * before and lays its slots out afresh to see that the stored list still matches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "character/voxel_character_data.h"
#include "host/asset_store.h"
#include "host/engine.h"

namespace crumble {
namespace {

VoxelCharacterData Stage(int characterPower, int voxelPower, float initialSize = 0.25f,
                         float voxelInitialSize = 0.125f) {
  VoxelCharacterData data;
  data.InitialSize = initialSize;
  data.VoxelInitialSize = voxelInitialSize;
  data.CharacterSizePower = characterPower;
  data.VoxelsSizePower = voxelPower;
  data.GenerateVoxels();
  return data;
}

// The body is m cells along each axis, numbered 0 to m - 1, and a cell is shell when it lies on an
// outer face. With m = 2 that holds for all 8 cells.
bool IsShellCell(Vec3i c, int m) {
  return c.x == 0 || c.y == 0 || c.z == 0 || c.x == m - 1 || c.y == m - 1 || c.z == m - 1;
}

TEST(VoxelCharacterDataTest, SizesArePowersOfTwoOfTheInitialSizes) {
  VoxelCharacterData data;
  EXPECT_FLOAT_EQ(data.CharacterSize(), 0.25f);
  EXPECT_FLOAT_EQ(data.VoxelSize(), 0.125f);
  data.CharacterSizePower = 3;
  data.VoxelsSizePower = 1;
  EXPECT_FLOAT_EQ(data.CharacterSize(), 2.0f);
  EXPECT_FLOAT_EQ(data.VoxelSize(), 0.25f);
  // Only the low five bits of a power count.
  data.CharacterSizePower = 33;
  // 33 is 32 + 1, so it acts as a power of 1: 0.25 × 2 = 0.5.
  EXPECT_FLOAT_EQ(data.CharacterSize(), 0.5f);
}

TEST(VoxelCharacterDataTest, DefaultStageHas56SlotsInLayerOrder) {
  VoxelCharacterData data = Stage(0, 0);
  // Layers of 4 × 4 cells: 16 at the bottom, 12 on the rim of each of the two middle layers, 16 at
  // the top.
  ASSERT_EQ(data.Voxels.size(), 56u);
  // Bottom layer: all 16 cells, z fastest.
  EXPECT_EQ(data.Voxels[0].GridPosition, Vec3i(0, 0, 0));
  EXPECT_EQ(data.Voxels[1].GridPosition, Vec3i(0, 0, 1));
  EXPECT_EQ(data.Voxels[3].GridPosition, Vec3i(0, 0, 3));
  EXPECT_EQ(data.Voxels[4].GridPosition, Vec3i(1, 0, 0));
  EXPECT_EQ(data.Voxels[15].GridPosition, Vec3i(3, 0, 3));
  // Middle layers: the rim only (x = 1, z = 1 is inside and skipped).
  EXPECT_EQ(data.Voxels[16].GridPosition, Vec3i(0, 1, 0));
  // In layer 1, x = 0 takes slots 16 to 19. At x = 1 only z = 0 and z = 3 touch the outside, so
  // slot 20 is followed at once by the far side in slot 21.
  EXPECT_EQ(data.Voxels[20].GridPosition, Vec3i(1, 1, 0));
  EXPECT_EQ(data.Voxels[21].GridPosition, Vec3i(1, 1, 3));
  EXPECT_EQ(data.Voxels[27].GridPosition, Vec3i(3, 1, 3));
  EXPECT_EQ(data.Voxels[28].GridPosition, Vec3i(0, 2, 0));
  // Top layer complete.
  EXPECT_EQ(data.Voxels[40].GridPosition, Vec3i(0, 3, 0));
  EXPECT_EQ(data.Voxels[55].GridPosition, Vec3i(3, 3, 3));
}

TEST(VoxelCharacterDataTest, SlotCountsFollowTheSizeRatio) {
  struct Case {
    int characterPower, voxelPower;
    float initialSize, voxelInitialSize;
    int m;
    size_t slots;
  };
  // n is the character size over the voxel size, cut to a whole number, and m = n + 2 adds one
  // shell cell on either side. The slots number m³ - n³: for n = 4, 216 - 64 = 152.
  const std::vector<Case> cases = {
      {0, 0, 0.25f, 0.125f, 4, 56},    // defaults: n = 2
      {1, 0, 0.25f, 0.125f, 6, 152},   // n = 4
      {0, 0, 0.1f, 0.125f, 2, 8},      // smaller than one voxel: n = 0, every cell is shell
      {0, 0, 0.3625f, 0.125f, 4, 56},  // ratio 2.9 truncates to n = 2
      {2, 2, 0.25f, 0.125f, 4, 56},    // both powers doubled: same n
  };
  for (const Case& c : cases) {
    VoxelCharacterData data = Stage(c.characterPower, c.voxelPower, c.initialSize, c.voxelInitialSize);
    SCOPED_TRACE(testing::Message() << "character " << data.CharacterSize() << ", voxel " << data.VoxelSize());
    ASSERT_EQ(data.Voxels.size(), c.slots);
    for (const CharacterVoxel& v : data.Voxels) EXPECT_TRUE(IsShellCell(v.GridPosition, c.m));
  }
}

TEST(VoxelCharacterDataTest, SlotCentresAreSymmetricAroundTheBody) {
  VoxelCharacterData data = Stage(0, 0);
  Vec3 first = data.GetLocalVoxelPosition(0);
  Vec3 last = data.GetLocalVoxelPosition(55);
  // A slot's centre is (cell - (m - 1) / 2) × voxel size: (0 - 1.5) × 0.125 = -0.1875, and cell 3
  // gives +0.1875.
  EXPECT_FLOAT_EQ(first.x, -0.1875f);
  EXPECT_FLOAT_EQ(first.y, -0.1875f);
  EXPECT_FLOAT_EQ(first.z, -0.1875f);
  EXPECT_FLOAT_EQ(last.x, 0.1875f);
  EXPECT_FLOAT_EQ(last.y, 0.1875f);
  EXPECT_FLOAT_EQ(last.z, 0.1875f);
  // Inner faces of the shell lie on the faces of the inner cube (±CharacterSize/2).
  EXPECT_FLOAT_EQ(first.x + data.VoxelSize() / 2, -data.CharacterSize() / 2);
}

TEST(VoxelCharacterDataTest, DoublingBothPowersDoublesEverySlotPosition) {
  VoxelCharacterData small = Stage(0, 0);
  VoxelCharacterData large = Stage(1, 1);
  ASSERT_EQ(small.Voxels, large.Voxels);
  for (int i = 0; i < int(small.Voxels.size()); ++i) {
    Vec3 a = small.GetLocalVoxelPosition(i) * 2.0f, b = large.GetLocalVoxelPosition(i);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
  }
}

TEST(VoxelCharacterDataTest, IndexOutsideTheSlotsIsOutOfRange) {
  VoxelCharacterData data = Stage(0, 0);
  EXPECT_THROW(data.GetLocalVoxelPosition(-1), std::out_of_range);
  EXPECT_THROW(data.GetLocalVoxelPosition(56), std::out_of_range);
  // A stage that was never generated has no slots, so even index 0 is out of range.
  EXPECT_THROW(VoxelCharacterData().GetLocalVoxelPosition(0), std::out_of_range);
}

TEST(VoxelCharacterDataTest, LayoutIsRefusedForSizesItCannotLayOut) {
  struct Case {
    float initialSize, voxelInitialSize;
    int characterPower;
  };
  const std::vector<Case> cases = {
      {0.25f, 0.0f, 0},     // no voxel size: the ratio would divide by zero
      {0.25f, -0.125f, 0},  // negative voxel size
      {0.25f, 1e-6f, 0},    // 250,000 voxels an edge: the slot count would overflow
      {0.25f, 0.125f, 12},  // 2^13 voxels an edge
  };
  for (const Case& c : cases) {
    // Starts from a good layout of 56 slots, so the last check can tell a refusal that leaves the
    // list alone from one that clears it first.
    VoxelCharacterData data = Stage(0, 0);
    data.InitialSize = c.initialSize;
    data.VoxelInitialSize = c.voxelInitialSize;
    data.CharacterSizePower = c.characterPower;
    SCOPED_TRACE(testing::Message() << "character " << data.CharacterSize() << ", voxel " << data.VoxelSize());
    EXPECT_THROW(data.GenerateVoxels(), std::invalid_argument);
    EXPECT_EQ(data.Voxels.size(), 56u) << "the stored layout is kept";
  }
}

// The authored stages: growing bodies, each with the layout generated from its own sizes.
TEST(VoxelCharacterDataTest, AuthoredStagesGrowAndCarryTheirGeneratedLayout) {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CRUMBLE_CONTENT_DIR) / "stages"))
    if (entry.path().filename().string().rfind("body_stage_", 0) == 0)
      paths.push_back("stages/" + entry.path().filename().string());
  // A directory is listed in no set order, and each stage is compared with the one before it, so
  // the names have to sort in order of growth.
  std::sort(paths.begin(), paths.end());
  ASSERT_GE(paths.size(), 6u);
  float previousSize = 0.0f, previousFullBody = 0.0f, previousVoxel = 0.0f;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto stage = engine.Assets().Load<VoxelCharacterData>(path);
    ASSERT_TRUE(stage);
    EXPECT_GT(stage->CharacterSize(), previousSize);
    EXPECT_GE(stage->CharacterSize(), previousFullBody) << "a body never shrinks when it evolves";
    // Opponents tell larger bodies by their voxels: bodies of two stages never look alike to them.
    EXPECT_GT(stage->VoxelSize(), previousVoxel) << "every stage has larger voxels than the one before";
    float ratio = stage->CharacterSize() / stage->VoxelSize();
    // The layout cuts the ratio to a whole number, so a ratio of 2.9 would put the shell's inner
    // faces inside the cube.
    EXPECT_EQ(ratio, std::floor(ratio)) << "the shell closes exactly around the inner cube";
    previousSize = stage->CharacterSize();
    // The full body is the inner cube with a voxel on either side: the default sizes give 0.25 + 2
    // × 0.125 = 0.5, so an inner cube of the next stage would have to be at least that large.
    previousFullBody = stage->CharacterSize() + 2.0f * stage->VoxelSize();
    previousVoxel = stage->VoxelSize();
    // A copy is generated, since generating in place would overwrite the loaded list it is
    // compared with.
    VoxelCharacterData generated = *stage;
    generated.GenerateVoxels();
    EXPECT_EQ(generated.Voxels, stage->Voxels) << "run crumble-stages to lay the slots out again";
  }
}

}  // namespace
}  // namespace crumble
