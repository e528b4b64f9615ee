// Palette reduction for .vox files.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "voxels/vox_palette.h"

namespace crumble {
namespace {

TEST(VoxPaletteTest, FewColoursKeepAnEntryEachInOrderOfFirstUse) {
  std::vector<Rgba> colors = {Rgba(1, 0, 0, 1), Rgba(0, 1, 0, 1), Rgba(1, 0, 0, 1), Rgba(0, 0, 1, 0.5f)};
  ReducedPalette p = ReducePalette(colors);
  ASSERT_EQ(p.Colors.size(), 3u);
  EXPECT_EQ(p.Colors[1], Rgba(0, 1, 0, 1));
  // The third colour repeats the first, so it maps back to entry 0 and the fourth gets the next
  // free entry, 2.
  EXPECT_EQ(p.Entries, (std::vector<uint8_t>{0, 1, 0, 2}));
  // A limit must lie within 1 to 255; 256 is refused although a uint8_t entry could index that
  // many colours.
  EXPECT_THROW(ReducePalette(colors, 0), std::invalid_argument);
  EXPECT_THROW(ReducePalette(colors, 256), std::invalid_argument);
}

TEST(VoxPaletteTest, ManyColoursShareTheLimitAndStayNear) {
  // A smooth ramp of 1600 colours, and one colour used by half of all voxels.
  std::vector<Rgba> colors;
  // Neighbouring colours differ by 1/39, about 0.026, in red or green, so the 0.08 allowed below
  // is roughly three steps of the ramp.
  for (int x = 0; x < 40; ++x)
    for (int z = 0; z < 40; ++z) colors.push_back(Rgba(x / 39.0f, z / 39.0f, 0.5f, 1));
  const Rgba common(0.9f, 0.1f, 0.8f, 1);
  colors.insert(colors.end(), 1600, common);
  ReducedPalette p = ReducePalette(colors);
  ASSERT_EQ(p.Colors.size(), 255u);
  ASSERT_EQ(p.Entries.size(), colors.size());
  float worst = 0;
  for (size_t i = 0; i < colors.size(); ++i) worst = std::max(worst, glm::length(p.Colors[p.Entries[i]] - colors[i]));
  EXPECT_LT(worst, 0.08f);
  EXPECT_LT(glm::length(p.Colors[p.Entries.back()] - common), 1.0f / 255.0f) << "the common colour keeps its own entry";
  // Each of the 255 palette colours is used by at least one voxel, so none is wasted.
  EXPECT_EQ(std::set<uint8_t>(p.Entries.begin(), p.Entries.end()).size(), 255u);
}

}  // namespace
}  // namespace crumble
