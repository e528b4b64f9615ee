/*
 * Checks how the bytes of a .vox file become a VoxScene, with the file's z-up axes turned to y-up
 * and colours looked up from index 1. Tests on the shared models skip where those are absent, so
 * the last section repeats the same behaviours on bytes built in memory. Such bytes are joined
 * from chunks, wrapped by File and handed to Parse, while files on disk go through ReadVoxFile.
 * Bad input must end in a ContentError that names the file, the place and the reason, and damaged
 * input must never raise anything else.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/content_error.h"
#include "support/temp_folder.h"
#include "support/vox_bytes.h"
#include "voxels/vox_file.h"

namespace crumble {
namespace {

// Both paths are built at program start, before a test has had the chance to skip, so they may
// name folders that do not exist.
const std::string Mmmm = testing::vox::SharedModels() + "mmmm/";
const std::string Fixtures = testing::vox::SharedModels() + "fixtures/";

using namespace testing::vox;

// The name passed here is the one that errors must report; the bad-file test compares it.
VoxScene Parse(const Bytes& b, VoxReadOptions options = {}) {
  return ParseVox(std::as_bytes(std::span(b)), "test.vox", options);
}

// A file that cannot be opened gives an empty result and no error, so callers check the size
// themselves.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// --- Real models ---------------------------------------------------------------------------------

TEST(VoxFileTest, ReadsARealModelInOurYUpGrid) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  VoxScene scene = ReadVoxFile(Mmmm + "chr_mike.vox");
  EXPECT_EQ(scene.ModelCount, 1);
  EXPECT_EQ(scene.PlacedModels, 1);
  EXPECT_EQ(scene.Size, Vec3i(8, 11, 6)) << "the file's 8 × 6 × 11 (z up) becomes 8 wide, 11 high, 6 deep";
  EXPECT_EQ(scene.Voxels.size(), 291u);
  EXPECT_TRUE(scene.HasPaletteChunk);
  for (const auto& [v, index] : scene.Voxels) {
    EXPECT_TRUE(v.x >= 0 && v.y >= 0 && v.z >= 0 && v.x < 8 && v.y < 11 && v.z < 6);
    // Index 0 stands for no colour and is refused by the reader, so a voxel cannot carry it.
    EXPECT_GE(index, 1);
  }
}

TEST(VoxFileTest, UsesTheDefaultPaletteWithoutAnRgbaChunk) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  VoxScene scene = ReadVoxFile(Mmmm + "obj_splatter1.vox");
  EXPECT_FALSE(scene.HasPaletteChunk);
  EXPECT_EQ(scene.Voxels.size(), 12u);
  const auto& palette = DefaultVoxPalette();
  EXPECT_EQ(palette[0], 0u);
  EXPECT_EQ(palette[1], 0xffffffffu);
  // The lowest byte is red and the highest is alpha: ff, ff, cc, ff gives (1, 1, 0.8, 1), as 0xcc
  // / 255 = 0.8.
  EXPECT_EQ(palette[2], 0xffccffffu);
  EXPECT_EQ(palette[215], 0xff330000u);
  EXPECT_EQ(palette[216], 0xff0000eeu);
  EXPECT_EQ(palette[255], 0xff111111u);
  EXPECT_EQ(scene.Palette[2], Rgba(1.0f, 1.0f, 0.8f, 1.0f));
}

TEST(VoxFileTest, MergesPlacedModelsOrTakesTheFirst) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  VoxScene merged = ReadVoxFile(Fixtures + "axes.vox");
  EXPECT_EQ(merged.ModelCount, 4);
  // ModelCount counts the models stored in the file and PlacedModels their uses, so 4 models can
  // be placed 10 times.
  EXPECT_EQ(merged.PlacedModels, 10) << "every shape of the scene graph places a model";
  // With false the first model is taken alone, whatever the scene graph places.
  VoxScene first = ReadVoxFile(Fixtures + "axes.vox", {}, VoxReadOptions{false});
  EXPECT_EQ(first.PlacedModels, 1);
  EXPECT_EQ(first.Size, Vec3i(40, 40, 40));
  EXPECT_EQ(first.Voxels.size(), 920u);
  EXPECT_GT(merged.Voxels.size(), first.Voxels.size());
  EXPECT_GT(merged.Size.x, 40);
}

// --- Hand-made models ----------------------------------------------------------------------------

TEST(VoxFileTest, MapsZUpToYUpAndPaletteIndicesFromOne) {
  Bytes rgba;
  // Put writes the low byte first, so 0xff0000ff is stored as ff 00 00 ff, an opaque red, and
  // 0xff00ff00 is an opaque green.
  for (int i = 0; i < 256; ++i) Put(rgba, i == 0 ? int32_t(0xff0000ff) : i == 1 ? int32_t(0xff00ff00) : 0);
  // The file's y and z change places: voxel (1, 2, 3) in a 4 × 5 × 6 model is found at (1, 3, 2)
  // in a 4 × 6 × 5 scene.
  VoxScene scene = Parse(File(Join({Size(4, 5, 6), Xyzi({{1, 2, 3, 1}, {0, 0, 0, 2}}), Chunk("RGBA", rgba)})));
  EXPECT_EQ(scene.Size, Vec3i(4, 6, 5));
  ASSERT_EQ(scene.Voxels.size(), 2u);
  EXPECT_EQ(scene.Voxels.begin()->first, Vec3i(1, 3, 2));
  EXPECT_EQ(scene.Voxels.at(Vec3i(1, 3, 2)), 1);
  EXPECT_EQ(scene.Palette[1], Rgba(1, 0, 0, 1)) << "the chunk's first entry is palette index 1";
  EXPECT_EQ(scene.Palette[2], Rgba(0, 1, 0, 1));
}

TEST(VoxFileTest, PlacesModelsByTranslationAndRotation) {
  Bytes models =
      Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Size(3, 1, 1), Xyzi({{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 3}})});
  // Root transform → group → two transforms → shapes. The second turns x onto y ("_r" 1).
  Bytes graph = Join({Trn(0, 1, {}), Grp(1, {2, 4}), Trn(2, 3, {{"_t", "5 0 0"}}), Shp(3, 0),
                      Trn(4, 5, {{"_t", "0 0 0"}, {"_r", "1"}}), Shp(5, 1)});
  VoxScene scene = Parse(File(Join({models, graph})));
  EXPECT_EQ(scene.PlacedModels, 2);
  ASSERT_EQ(scene.Voxels.size(), 4u);
  // The turned model runs along the file's y, which is our z; the single voxel sits 5 along x.
  std::vector<std::pair<Vec3i, int>> found(scene.Voxels.begin(), scene.Voxels.end());
  // Voxels keep the order in which models are placed, so entry 0 is the single voxel and entries 1
  // to 3 are the row. Once turned, the row is one cell wide in x, so all of it lies 5 away. Only
  // differences are checked, not absolute positions.
  EXPECT_EQ(found[0].first.x - found[1].first.x, 5);
  EXPECT_EQ(found[1].first.z + 2, found[3].first.z) << "colour 1 and colour 3 lie two apart along z";
  EXPECT_EQ(found[1].first.x, found[3].first.x);
  EXPECT_EQ(found[2].second, 2);
}

TEST(VoxFileTest, LaterVoxelsReplaceEarlierOnesAtTheSameCell) {
  // Neither model is moved, so both voxels land in one cell, and the child listed second in the
  // group wins with colour 7.
  Bytes models = Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Size(1, 1, 1), Xyzi({{0, 0, 0, 7}})});
  Bytes graph = Join({Trn(0, 1, {}), Grp(1, {2, 4}), Trn(2, 3, {}), Shp(3, 0), Trn(4, 5, {}), Shp(5, 1)});
  VoxScene scene = Parse(File(Join({models, graph})));
  ASSERT_EQ(scene.Voxels.size(), 1u);
  EXPECT_EQ(scene.Voxels.begin()->second, 7);
}

// --- Bad files -----------------------------------------------------------------------------------

struct BadFile {
  const char* name;
  Bytes bytes;
  const char* offset;  // the place the error must name
  const char* reason;  // a piece of the reason
};

// Makes a file that is whole except for one chunk's claim about its own length. The value is large
// but positive, so it reaches the check against the parent and not the one for negative sizes.
Bytes RunsPastItsParent() {
  Bytes f = File(Join({Size(2, 2, 2), Xyzi({{0, 0, 0, 1}})}));
  int32_t huge = 1 << 20;  // XYZI's content size
  // The file header and MAIN's header take 20 bytes and the SIZE chunk 24, so XYZI starts at 44,
  // the offset the error names. Its size field follows the four letters of its id, at 48.
  std::memcpy(&f[20 + 24 + 4], &huge, 4);
  return f;
}

std::vector<BadFile> BadFiles() {
  Bytes xyzi;
  Put(xyzi, 5);  // five voxels promised, one given
  Put(xyzi, Bytes{0, 0, 0, 1});
  // The chunk's own size is right, so the error has to come from the voxel count: five voxels need
  // 20 bytes and only 4 remain at offset 60.
  Bytes truncatedVoxels = File(Join({Size(2, 2, 2), Chunk("XYZI", xyzi)}));
  Bytes negative = File(Join({Size(2, 2, 2), Xyzi({{0, 0, 0, 1}})}));
  int32_t minusOne = -1;
  // The field is at 24, but the expected error names 20, where the chunk starts.
  std::memcpy(&negative[20 + 4], &minusOne, 4);  // SIZE's content size
  Bytes mainTooLong = File(Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}})}));
  int32_t big = 100000;
  // MAIN starts at 8 and its id and content size take 4 bytes each, so the children size is at 16.
  std::memcpy(&mainTooLong[16], &big, 4);  // MAIN's children size
  // A palette takes 256 × 4 = 1024 bytes and gets 100. With one voxel the XYZI chunk ends at 64,
  // so the palette's content begins at 76.
  Bytes shortRgba = File(Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Chunk("RGBA", Bytes(100, 0))}));
  // Offsets count from the start of the file, 20 being the first chunk inside MAIN. The sides of
  // SIZE are at 32, 36 and 40, and the voxels of XYZI start at 60, 4 bytes each, so a bad second
  // voxel is at 64. The scene graph rows ask only that some offset is named. The cycle is expected
  // to be caught as a graph that goes too deep.
  return {
      {"empty file", {}, "offset 0", "needs 8 bytes"},
      {"wrong magic", {'V', 'O', 'K', ' ', 150, 0, 0, 0}, "offset 0", "magic"},
      {"no MAIN", {'V', 'O', 'X', ' ', 150, 0, 0, 0, 'S', 'I', 'Z', 'E', 0, 0, 0, 0, 0, 0, 0, 0}, "offset 8", "MAIN"},
      {"MAIN runs past the end", mainTooLong, "offset 8", "runs past"},
      {"voxels run past XYZI", truncatedVoxels, "offset 60", "remain"},
      {"chunk runs past its parent", RunsPastItsParent(), "offset 44", "runs past"},
      {"negative chunk size", negative, "offset 20", "negative"},
      {"size over the limit", File(Join({Size(300, 1, 1), Xyzi({})})), "offset 32", "outside 1..256"},
      {"zero size", File(Join({Size(4, 0, 4), Xyzi({})})), "offset 36", "outside 1..256"},
      {"voxel outside its model", File(Join({Size(2, 2, 2), Xyzi({{0, 0, 0, 1}, {1, 2, 1, 1}})})), "offset 64",
       "outside its model"},
      {"palette index 0", File(Join({Size(2, 2, 2), Xyzi({{0, 0, 0, 0}})})), "offset 60", "index 0"},
      {"XYZI without SIZE", File(Join({Xyzi({{0, 0, 0, 1}})})), "offset 20", "without a SIZE"},
      {"SIZE without XYZI", File(Join({Size(1, 1, 1)})), "offset 20", "without its XYZI"},
      {"no model", File({}), "offset 8", "no model"},
      {"short palette", shortRgba, "offset 76", "RGBA"},
      {"shape of a missing model", File(Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Trn(0, 1, {}), Shp(1, 3)})),
       "offset", "model 3"},
      {"missing child node", File(Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Trn(0, 9, {})})), "offset", "node 9"},
      {"a cycle in the scene", File(Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Trn(0, 1, {}), Grp(1, {0})})), "offset",
       "deeper"},
      {"bad translation", File(Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Trn(0, 1, {{"_t", "1 x 2"}}), Shp(1, 0)})),
       "offset", "translation"},
      {"bad rotation", File(Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Trn(0, 1, {{"_r", "5"}}), Shp(1, 0)})), "offset",
       "rotation"},
  };
}

TEST(VoxFileTest, BadFilesFailNamingTheFileAndTheOffset) {
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    try {
      Parse(bad.bytes);
      // Reached only when a bad file was accepted. It adds a failure without leaving the loop, so
      // the other rows still run.
      ADD_FAILURE() << "no error";
    } catch (const host::ContentError& e) {
      EXPECT_EQ(e.File(), "test.vox");
      EXPECT_NE(e.Place().find(bad.offset), std::string::npos) << e.what();
      EXPECT_NE(e.Reason().find(bad.reason), std::string::npos) << e.what();
    }
  }
}

TEST(VoxFileTest, NotAVoxFixtureAndMissingFileFail) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  // This file exists but has the wrong content, while the next one cannot be opened; callers need
  // to catch only one type for both.
  EXPECT_THROW(ReadVoxFile(Fixtures + "not_a.vox"), host::ContentError);
  EXPECT_THROW(ReadVoxFile(Fixtures + "no_such_model.vox"), host::ContentError);
}

TEST(VoxFileTest, EveryTruncationOfARealModelFailsCleanly) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  Bytes whole = ReadAll(Mmmm + "chr_beardo3.vox");
  // Stops here if the model could not be read, as the loop below would otherwise pass without
  // testing anything.
  ASSERT_GT(whole.size(), 100u);
  // The full length is left out because it is valid. Any shorter piece either breaks off inside
  // the headers or leaves MAIN claiming more bytes than there are.
  for (size_t length = 0; length < whole.size(); ++length) {
    Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
    EXPECT_THROW(Parse(cut), host::ContentError) << "cut at " << length;
  }
}

TEST(VoxFileTest, CorruptedBytesNeverCrash) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  Bytes whole = ReadAll(Fixtures + "placeholder.vox");
  // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 400; ++trial) {
    Bytes broken = whole;
    // A write may hit the same place twice or put back the value that was there, so some trials
    // may still parse. That is why an error is accepted but not demanded.
    for (int k = 0; k < 4; ++k) broken[rng() % broken.size()] = uint8_t(rng());
    try {
      Parse(broken);
    } catch (const host::ContentError&) {
      // fine: reported, not crashed
    }
  }
}

// --- The same behaviours on models written here ---------------------------------------------------

TEST(VoxFileTest, ReadsAWrittenModelFromDiskWithItsPalette) {
  testing::TempFolder folder;
  WriteBytes(folder.Path() / "figure.vox", SmallFigure());
  VoxScene scene = ReadVoxFile(folder.Path() / "figure.vox");
  EXPECT_EQ(scene.ModelCount, 1);
  EXPECT_EQ(scene.Size, Vec3i(3, 4, 2)) << "the file's 3 × 2 × 4 (z up) becomes 3 wide, 4 high, 2 deep";
  // 24 is 3 × 4 × 2, so the figure fills its whole box.
  EXPECT_EQ(scene.Voxels.size(), 24u);
  EXPECT_TRUE(scene.HasPaletteChunk);
  EXPECT_EQ(scene.Palette[1], Rgba(0xc0 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 1.0f));
  // Height is y here and runs from 0 to 3, so y = 3 is the top layer.
  EXPECT_EQ(scene.Voxels.at(Vec3i(0, 3, 0)), 3) << "the top layer has the third colour";
}

TEST(VoxFileTest, AWrittenModelWithoutAPaletteUsesTheDefaultOne) {
  // Index 216 is the default entry 0xff0000ee, whose low byte ee is the red part.
  VoxScene scene = Parse(File(Join({Size(2, 1, 1), Xyzi({{0, 0, 0, 2}, {1, 0, 0, 216}})})));
  EXPECT_FALSE(scene.HasPaletteChunk);
  EXPECT_EQ(scene.Palette[2], Rgba(1.0f, 1.0f, 0.8f, 1.0f));
  EXPECT_EQ(scene.Palette[216], Rgba(0xee / 255.0f, 0.0f, 0.0f, 1.0f));
}

TEST(VoxFileTest, WrittenPlacedModelsMergeOrTheFirstIsTaken) {
  VoxScene merged = Parse(PlacedFigures());
  EXPECT_EQ(merged.ModelCount, 2);
  // Two models give three placements, so a model is used more than once, and the merged scene
  // holds the voxels of all of them.
  EXPECT_EQ(merged.PlacedModels, 3);
  EXPECT_EQ(merged.Voxels.size(), 5u);
  VoxScene first = Parse(PlacedFigures(), VoxReadOptions{false});
  EXPECT_EQ(first.PlacedModels, 1);
  EXPECT_EQ(first.Voxels.size(), 1u);
}

TEST(VoxFileTest, AFileThatIsNoModelAndAMissingFileFail) {
  testing::TempFolder folder;
  // The text has more than the 8 bytes of a header, so it is its content and not its length that
  // must be refused.
  folder.Write("not_a.vox", "# a text file, not a model\n");
  EXPECT_THROW(ReadVoxFile(folder.Path() / "not_a.vox"), host::ContentError);
  EXPECT_THROW(ReadVoxFile(folder.Path() / "no_such_model.vox"), host::ContentError);
}

TEST(VoxFileTest, EveryTruncationAndCorruptionOfAWrittenModelFailsCleanly) {
  // These models are built in memory, so this check also runs where the shared ones are absent.
  for (const Bytes& whole : {SmallFigure(), PlacedFigures()}) {
    for (size_t length = 0; length < whole.size(); ++length) {
      Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
      EXPECT_THROW(Parse(cut), host::ContentError) << "cut at " << length;
    }
    // Seeded again for each model, so the damage done to the second does not depend on how many
    // numbers the first used.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 400; ++trial) {
      Bytes broken = whole;
      for (int k = 0; k < 4; ++k) broken[rng() % broken.size()] = uint8_t(rng());
      try {
        Parse(broken);
      } catch (const host::ContentError&) {
        // reported, not crashed
      }
    }
  }
}

}  // namespace
}  // namespace crumble
