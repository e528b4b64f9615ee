/*
 * Checks the voxel asset type on its own and as loaded content. The first tests build assets in
 * memory through MakeAsset. The fixture tests write descriptors and models into a temporary
 * content folder, load them through an engine's asset store, and compare either the resulting
 * voxels or the file, place and reason of the error. Some go on to build a mesh from the loaded
 * asset, or write the asset out and load it again. The store caches assets, so a test that
 * rewrites a path it has already loaded must reset the root or make a new engine first.
 */
#include <gtest/gtest.h>

#include "support/vox_bytes.h"

#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "voxels/voxel_asset_loader.h"
#include "voxels/voxel_mesh_asset.h"
#include "voxels/voxel_test_support.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;
using voxel_test::MakeAsset;

// BoxInt holds the lowest corner and the size, and the size is the highest coordinate minus the
// lowest. One voxel therefore has size zero, and z values of 0 and -1 give a lowest z of -1 and a
// size of 1.
TEST(VoxelMeshAssetTest, BoundsSpanTheOccupiedCoordinates) {
  EXPECT_EQ(MakeAsset({{3, 4, 5}})->Bounds(), (BoxInt{{3, 4, 5}, {0, 0, 0}}));
  EXPECT_EQ(MakeAsset({{0, 0, 0}, {9, 2, -1}})->Bounds(), (BoxInt{{0, 0, -1}, {9, 2, 1}}));
}

// The first call that finds voxels fixes the box. The zero box of an empty asset is not kept, so
// the voxel at (2, 2, 2) is still seen, while the one at (-5, 0, 9) comes after the caching and is
// not. Fill an asset before asking for its bounds.
TEST(VoxelMeshAssetTest, BoundsAreCachedOnceThereAreVoxels) {
  auto asset = MakeAsset({});
  EXPECT_EQ(asset->Bounds(), (BoxInt{{0, 0, 0}, {0, 0, 0}}));
  asset->GetVoxelData()[Vec3i(2, 2, 2)] = VoxelData(Rgba(1), 1);
  EXPECT_EQ(asset->Bounds(), (BoxInt{{2, 2, 2}, {0, 0, 0}})) << "an empty asset caches nothing";
  asset->GetVoxelData()[Vec3i(-5, 0, 9)] = VoxelData(Rgba(1), 1);
  EXPECT_EQ(asset->Bounds(), (BoxInt{{2, 2, 2}, {0, 0, 0}})) << "later voxels do not change the cached box";
}

TEST(VoxelMeshAssetTest, DuplicateIsIndependentAndStartsFresh) {
  auto asset = MakeAsset({{0, 0, 0}, {1, 0, 0}});
  asset->Durability = 12;
  asset->Target = "house";
  asset->Swatches().push_back({Rgba(1), {Vec3i(0, 0, 0)}});
  // Fills the original's cached box. If Duplicate carried it over, the copy would report a size of
  // (1, 0, 0) below instead of (7, 7, 7).
  asset->Bounds();
  int calls = 0;
  asset->OnUpdated.Subscribe([&] { ++calls; });

  auto copy = asset->Duplicate();
  EXPECT_EQ(copy->Durability, 12);
  EXPECT_EQ(copy->Target, "house");
  EXPECT_EQ(copy->Swatches().size(), 1u);
  EXPECT_FALSE(copy->OnUpdated.HasListeners());
  copy->GetVoxelData()[Vec3i(7, 7, 7)] = VoxelData(Rgba(1), 1);
  copy->Swatches().clear();
  EXPECT_EQ(asset->GetVoxelData().size(), 2u);
  EXPECT_EQ(asset->Swatches().size(), 1u);
  EXPECT_EQ(copy->Bounds(), (BoxInt{{0, 0, 0}, {7, 7, 7}})) << "the copy computes its own box";
  copy->OnUpdated.Raise();
  EXPECT_EQ(calls, 0);
}

// The coordinates follow no sorted order, so a map that sorted or hashed its enumeration would
// fail here. Mesh builds number their quad slots in this order.
TEST(VoxelMeshAssetTest, MapEnumeratesInInsertionOrder) {
  std::vector<Vec3i> order = {{5, 0, 0}, {-1, 2, 0}, {0, 0, 0}, {3, 3, 3}, {0, 9, -4}};
  auto asset = MakeAsset(order);
  std::vector<Vec3i> seen;
  for (const auto& [v, data] : asset->GetVoxelData()) seen.push_back(v);
  EXPECT_EQ(seen, order);
}

// --- Assets as content ---------------------------------------------------------------------------

class VoxelAssetContentTest : public ::testing::Test {
 protected:
  // The process id and the test name keep tests that run side by side out of each other's folders.
  // Leftovers under the same name are removed first, and the engine is made last, over a folder
  // that already holds the model.
  void SetUp() override {
    root = fs::temp_directory_path() / ("crumble-voxel-assets-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "voxels");
    // A small figure written here stands for a character model, so that nothing outside the
    // repository is needed.
    testing::vox::WriteBytes(root / "voxels/mike.vox", testing::vox::SmallFigure());
    engine = std::make_unique<host::Engine>(host::EngineOptions{root, {}});
  }
  // The engine goes before the folder it was opened on.
  void TearDown() override {
    engine.reset();
    fs::remove_all(root);
  }
  // The stream is a temporary, so the text is flushed and the file closed when the statement ends,
  // before a following Load reads it. An existing file is replaced.
  void Write(const std::string& contentPath, const std::string& text) { std::ofstream(root / contentPath) << text; }
  std::shared_ptr<VoxelMeshAsset> Load(const std::string& contentPath) {
    return engine->Assets().Load<VoxelMeshAsset>(contentPath);
  }

  fs::path root;
  std::unique_ptr<host::Engine> engine;
};

// Covers the forms a voxel may take: an array of x, y, z and colour with an optional side
// durability, or an object with named fields. The first voxel gives no durability and takes the
// asset's 2, the object sets 0.5, and the third sets 4 as its fifth element.
TEST_F(VoxelAssetContentTest, InlineVoxelsKeepTheirOrderColoursAndDurabilities) {
  Write("voxels/arch.json", R"({
    "type": "VoxelMeshAsset", "Target": "arch", "Durability": 20, "SideDurability": 2,
    "Voxels": [[1, 0, 0, "#ff0000"], {"Position": [0, 0, 0], "Color": "#00ff0080", "SideDurability": 0.5},
               [0, 1, 0, "#0000ff", 4]],
    "Swatches": [{"Color": "#ff0000", "Voxels": [[1, 0, 0]]}]
  })");
  auto asset = Load("voxels/arch.json");
  // The descriptor gives no name, so this one comes from the file name without its extension.
  EXPECT_EQ(asset->Name, "arch");
  EXPECT_EQ(asset->Target, "arch");
  EXPECT_EQ(asset->Durability, 20);
  std::vector<std::pair<Vec3i, VoxelData>> voxels(asset->GetVoxelData().begin(), asset->GetVoxelData().end());
  ASSERT_EQ(voxels.size(), 3u);
  EXPECT_EQ(voxels[0].first, Vec3i(1, 0, 0));
  EXPECT_EQ(voxels[0].second, VoxelData(Rgba(1, 0, 0, 1), 2));
  // The hex alpha 80 is 128, hence 128/255. Colours written without alpha digits get alpha 1, as
  // the first voxel shows.
  EXPECT_EQ(voxels[1].second.Color, Rgba(0, 1, 0, 128 / 255.0f));
  EXPECT_EQ(voxels[1].second.SideDurability, 0.5f);
  EXPECT_EQ(voxels[2].second.SideDurability, 4.0f);
  ASSERT_EQ(asset->Swatches().size(), 1u);

  // Written back and read again, the asset is the same.
  Write("voxels/again.json", WriteVoxelMeshAsset(*asset).dump());
  auto again = Load("voxels/again.json");
  EXPECT_EQ((std::vector<std::pair<Vec3i, VoxelData>>(again->GetVoxelData().begin(), again->GetVoxelData().end())),
            voxels);
  EXPECT_EQ(again->Durability, 20);
}

// PaletteSideDurability maps a palette index, written as a JSON string key, to a side durability.
// Voxels of that index get 7 and the rest keep the asset's 1.5.
TEST_F(VoxelAssetContentTest, SourceModelsTakeSideDurabilityByPaletteIndex) {
  VoxScene scene = ReadVoxFile(root / "voxels/mike.vox");
  // Taking the index from the model's first voxel makes sure that at least one voxel uses it,
  // whatever the figure's palette is.
  int someIndex = scene.Voxels.begin()->second;
  Write("voxels/mike.json", R"({"type": "VoxelMeshAsset", "Durability": 50, "SideDurability": 1.5,
    "Source": "voxels/mike.vox", "PaletteSideDurability": {")" +
                                std::to_string(someIndex) + R"(": 7}})");
  auto asset = Load("voxels/mike.json");
  EXPECT_EQ(asset->Durability, 50);
  // Without a Target of its own, the asset takes the path of its source.
  EXPECT_EQ(asset->Target, "voxels/mike.vox");
  ASSERT_EQ(asset->GetVoxelData().size(), scene.Voxels.size());
  // Both sequences are walked in step. The size assertion above keeps this iterator from running
  // past the end.
  auto it = asset->GetVoxelData().begin();
  for (const auto& [v, index] : scene.Voxels) {
    EXPECT_EQ(it->first, v) << "the model's order";
    EXPECT_EQ(it->second.Color, scene.Palette[index]);
    EXPECT_EQ(it->second.SideDurability, index == someIndex ? 7.0f : 1.5f);
    ++it;
  }
  // The model itself is content too.
  auto direct = Load("voxels/mike.vox");
  EXPECT_EQ(direct->GetVoxelData().size(), scene.Voxels.size());
  // Loading the model directly leaves no descriptor to set a durability, so this is the default.
  EXPECT_EQ(direct->Durability, 35);
}

// All four voxels start at 1. The first region covers y 0 to 2, both ends included, giving 3, 3,
// 3, 1. The second covers y 2 to 9 and overrides the overlap, giving 3, 3, 5, 5. Single voxels are
// applied last, so y 0 becomes 8. A region may reach past the voxels.
TEST_F(VoxelAssetContentTest, RegionsAndSingleVoxelsOverrideSideDurabilityInOrder) {
  Write("voxels/tower.json", R"({"type": "VoxelMeshAsset", "SideDurability": 1,
    "Voxels": [[0,0,0,"#ffffff"], [0,1,0,"#ffffff"], [0,2,0,"#ffffff"], [0,3,0,"#ffffff"]],
    "RegionSideDurability": [{"Min": [0,0,0], "Max": [0,2,0], "SideDurability": 3},
                             {"Min": [-5,2,-5], "Max": [5,9,5], "SideDurability": 5}],
    "VoxelSideDurability": [[0,0,0,8]]})");
  auto asset = Load("voxels/tower.json");
  std::vector<float> durability;
  for (const auto& [v, data] : asset->GetVoxelData()) durability.push_back(data.SideDurability);
  EXPECT_EQ(durability, (std::vector<float>{8, 3, 5, 5}));

  // The single-voxel override works on a source model too. The model's first voxel is also the
  // asset's first, because loading keeps the model's order.
  VoxScene scene = ReadVoxFile(root / "voxels/mike.vox");
  Vec3i first = scene.Voxels.begin()->first;
  Write("voxels/mike2.json", R"({"type": "VoxelMeshAsset", "Source": "voxels/mike.vox", "VoxelSideDurability": [[)" +
                                 std::to_string(first.x) + "," + std::to_string(first.y) + "," +
                                 std::to_string(first.z) + ", 6]]}");
  EXPECT_EQ(Load("voxels/mike2.json")->GetVoxelData().begin()->second.SideDurability, 6.0f);
}

// Each descriptor must fail with the file, a JSON pointer to the offending value and a telling
// reason. A missing source is reported against the descriptor that names it. The lone voxel at
// (3000, 3000, 3000) breaks the limit although its own box is a single cell, so distance from the
// origin counts as well as width.
TEST_F(VoxelAssetContentTest, BadDescriptorsNameTheFileAndThePlace) {
  struct Case {
    const char* name;
    std::string json;
    // An empty pointer means the whole document, used when no single field is at fault.
    const char* place;
    // A fragment that the reason must contain, so the full wording can change without breaking the
    // case.
    const char* reason;
  } cases[] = {
      {"unknown field", R"({"type": "VoxelMeshAsset", "Colour": 1})", "/Colour", "unknown field"},
      {"wrong type", R"({"type": "Mesh"})", "/type", "VoxelMeshAsset"},
      {"both sources", R"({"type": "VoxelMeshAsset", "Source": "voxels/mike.vox", "Voxels": []})", "", "either"},
      {"duplicate voxel", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"], [0,0,0,"#000000"]]})",
       "/Voxels/1", "second voxel"},
      {"bad colour", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"red"]]})", "/Voxels/0/3", "colour"},
      {"fractional coordinate", R"({"type": "VoxelMeshAsset", "Voxels": [[0.5,0,0,"#ffffff"]]})", "/Voxels/0/0",
       "integer"},
      {"negative durability", R"({"type": "VoxelMeshAsset", "Durability": -1})", "/Durability", ">= 0"},
      {"zero side durability", R"({"type": "VoxelMeshAsset", "SideDurability": 0})", "/SideDurability", "> 0"},
      {"palette index out of range",
       R"({"type": "VoxelMeshAsset", "Source": "voxels/mike.vox", "PaletteSideDurability": {"300": 1}})",
       "/PaletteSideDurability/300", "palette index"},
      {"palette without a source", R"({"type": "VoxelMeshAsset", "PaletteSideDurability": {}})",
       "/PaletteSideDurability", "Source"},
      {"missing source", R"({"type": "VoxelMeshAsset", "Source": "voxels/none.vox"})", "/Source", "missing file"},
      {"source outside the content", R"({"type": "VoxelMeshAsset", "Source": "../mike.vox"})", "/Source",
       "leaves the content folder"},
      {"durability of a missing voxel",
       R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"]], "VoxelSideDurability": [[1,0,0,2]]})",
       "/VoxelSideDurability/0", "no voxel"},
      {"empty region",
       R"({"type": "VoxelMeshAsset", "RegionSideDurability": [{"Min": [0,0,0], "Max": [0,-1,0], "SideDurability": 2}]})",
       "/RegionSideDurability/0/Max", "below Min"},
      {"too wide", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"], [5000,0,0,"#ffffff"]]})", "/Voxels",
       "limit"},
      {"far from the origin", R"({"type": "VoxelMeshAsset", "Voxels": [[3000,3000,3000,"#ffffff"]]})", "/Voxels",
       "limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("voxels/bad.json", c.json);
    // Each case rewrites the same path, and nothing kept from the case before may answer for it.
    engine->Assets().SetRoot(root);  // forget cached assets
    try {
      Load("voxels/bad.json");
      // Reached only when Load returns. ADD_FAILURE does not leave the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "no error";
    } catch (const host::ContentError& e) {
      EXPECT_EQ(e.File(), "voxels/bad.json");
      EXPECT_EQ(e.Place(), c.place) << e.what();
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

// CreateVoxel needs an asset to copy, so a mesh filled at run time starts from this empty one
// rather than from none. The new voxel goes into the mesh's own copy, and its six open sides give
// six quad slots.
TEST_F(VoxelAssetContentTest, TheBuiltInEmptyAssetServesMeshesFilledAtRunTime) {
  auto empty = Load(EmptyVoxelMeshAssetPath);
  EXPECT_TRUE(empty->GetVoxelData().empty());
  voxel_test::MeshRig rig(empty);
  rig.mesh->CreateVoxel({0, 0, 0}, Rgba(1));
  EXPECT_TRUE(empty->GetVoxelData().empty()) << "the shared asset stays empty";
  EXPECT_EQ(rig.mesh->QuadSlotCount(), 6);
  EXPECT_THROW(Load("builtin:nothing"), host::ContentError);
}

TEST_F(VoxelAssetContentTest, ACorruptedSourceModelNamesTheModelAndTheOffset) {
  // The magic and the version take four bytes each, so the first chunk starts at offset 8, where
  // the data ends after the chunk's name. The error names the model, although the load was asked
  // for the descriptor.
  const char bytes[] = {'V', 'O', 'X', ' ', char(150), 0, 0, 0, 'M', 'A', 'I', 'N'};
  std::ofstream(root / "voxels/broken.vox", std::ios::binary).write(bytes, sizeof bytes);
  Write("voxels/broken.json", R"({"type": "VoxelMeshAsset", "Source": "voxels/broken.vox"})");
  try {
    Load("voxels/broken.json");
    FAIL() << "no error";
  } catch (const host::ContentError& e) {
    EXPECT_EQ(e.File(), "voxels/broken.vox");
    EXPECT_EQ(e.Place(), "offset 8");
  }
}

/// Faces of the voxels that no other voxel covers, counted with a hash set.
int ExposedFaces(const VoxelDataMap& voxels) {
  // Counted from the coordinates alone, without the mesh's records or CountExposedFaces, so the
  // check does not lean on the code it tests.
  std::unordered_set<Vec3i> occupied;
  for (const auto& [v, data] : voxels) occupied.insert(v);
  int faces = 0;
  for (Vec3i v : occupied)
    for (const VoxelSideInfo& side : VoxelMesh::sides) faces += occupied.count(v + side.Normal) ? 0 : 1;
  return faces;
}

// The three voxels of l.json have 18 sides and two touching pairs. Each pair hides two sides,
// which leaves 14 quads.
TEST_F(VoxelAssetContentTest, ModelsAndDescriptorsLoadIntoMeshesWithOneQuadPerExposedFace) {
  Write("voxels/l.json",
        R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"], [1,0,0,"#ffffff"], [1,1,0,"#ffffff"]]})");
  for (const char* path : {"voxels/mike.vox", "voxels/l.json"}) {
    SCOPED_TRACE(path);
    auto asset = Load(path);
    voxel_test::MeshRig rig(asset);
    EXPECT_EQ(rig.mesh->LiveQuadCount(), ExposedFaces(asset->GetVoxelData()));
    EXPECT_EQ(rig.mesh->VoxelsCount(), int(asset->GetVoxelData().size()));
    voxel_test::ExpectConsistent(*rig.mesh);
  }
}

TEST_F(VoxelAssetContentTest, AModelThatWouldCostTooMuchIsRefusedNamingIt) {
  // 128 × 128 × 16 cells of a checkerboard: 131,072 voxels alone, 786,432 faces, is within the
  // limit; the same pattern over 128 × 128 × 64 is past it.
  for (int depth : {16, 64}) {
    std::vector<testing::vox::V> cells;
    // Cells with an even coordinate sum never share a face, so each filled cell shows all six
    // sides. At depth 64 that is 524,288 voxels and 3,145,728 faces, three times the limit.
    for (int x = 0; x < 128; ++x)
      for (int y = 0; y < 128; ++y)
        for (int z = 0; z < depth; ++z)
          if ((x + y + z) % 2 == 0) cells.push_back({uint8_t(x), uint8_t(y), uint8_t(z), 1});
    testing::vox::WriteBytes(
        root / "voxels/board.vox",
        testing::vox::File(testing::vox::Join({testing::vox::Size(128, 128, depth), testing::vox::Xyzi(cells)})));
    // board.vox is rewritten for each depth, and a new engine has no cached board from the
    // previous one.
    engine = std::make_unique<host::Engine>(host::EngineOptions{root, {}});
    if (depth == 16) {
      EXPECT_EQ(CountExposedFaces(Load("voxels/board.vox")->GetVoxelData()), 6 * int64_t(cells.size()));
      continue;
    }
    Write("voxels/board.json", R"({"type": "VoxelMeshAsset", "Source": "voxels/board.vox"})");
    // Here the error names the path that was asked for, model or descriptor, unlike a corrupted
    // model, which is named itself even when loaded through a descriptor.
    for (const char* path : {"voxels/board.vox", "voxels/board.json"}) {
      try {
        Load(path);
        ADD_FAILURE() << path;
      } catch (const host::ContentError& e) {
        EXPECT_EQ(e.File(), path);
        EXPECT_NE(e.Reason().find("3145728 voxel faces (limit 1048576)"), std::string::npos) << e.what();
      }
    }
  }
}

TEST_F(VoxelAssetContentTest, ColoursOutsideZeroToOneAreRefusedAndOthersWriteBackAsRead) {
  Write("voxels/bright.json", R"({"type": "VoxelMeshAsset", "Voxels": [[0, 0, 0, [2, 0, 0, 1]]]})");
  try {
    Load("voxels/bright.json");
    FAIL();
  } catch (const host::ContentError& e) {
    // The place leads down to the component: voxel 0, its element 3, which is the colour, and
    // component 0, the red.
    EXPECT_EQ(e.Place(), "/Voxels/0/3/0");
    EXPECT_NE(e.Reason().find("must be 0..1, found 2"), std::string::npos) << e.what();
  }
  // 0.3 times 255 is 76.5, so the first colour falls between two 8-bit steps and hex digits would
  // change it. Such colours must be written so that they read back as equal floats, while #ff8800
  // lies on the grid and stays hex.
  Write("voxels/soft.json",
        R"({"type": "VoxelMeshAsset", "Voxels": [[0, 0, 0, [0.3, 0.5, 0.7, 1]], [1, 0, 0, "#ff8800"],
    [2, 0, 0, [0.2, 0.4, 0.6, 0.5]]], "Swatches": [{"Color": [0.1, 0.2, 0.3, 1], "Voxels": [[0, 0, 0]]}]})");
  auto read = Load("voxels/soft.json");
  host::Json written = WriteVoxelMeshAsset(*read);
  EXPECT_EQ(written["Voxels"][1][3], "#ff8800") << "colours of the 8-bit grid stay hex";
  Write("voxels/again.json", written.dump());
  auto again = Load("voxels/again.json");
  ASSERT_EQ(again->GetVoxelData().size(), read->GetVoxelData().size());
  auto it = again->GetVoxelData().begin();
  for (const auto& [v, data] : read->GetVoxelData()) {
    EXPECT_EQ(it->second.Color, data.Color) << "voxel " << v.x;
    ++it;
  }
  EXPECT_EQ(again->Swatches()[0].Color, read->Swatches()[0].Color);
}

// Loads each regular file below the voxels folder as a voxel asset and requires at least one voxel
// in it. A file of another kind put there fails this test.
TEST(VoxelAssetRepositoryContentTest, AuthoredAssetsLoad) {
  host::Engine engine(host::EngineOptions{CRUMBLE_CONTENT_DIR, {}});
  fs::path folder = fs::path(CRUMBLE_CONTENT_DIR) / "voxels";
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Content paths are relative to the root and use forward slashes, which generic_string gives.
    std::string path = "voxels/" + fs::relative(entry.path(), folder).generic_string();
    SCOPED_TRACE(path);
    auto asset = engine.Assets().Load<VoxelMeshAsset>(path);
    EXPECT_FALSE(asset->GetVoxelData().empty());
  }
}

}  // namespace
}  // namespace crumble
