// The crumble-vox authoring command, run as a program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/asset_store.h"
#include "host/engine.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "support/vox_bytes.h"
#include "voxels/voxel_asset_loader.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

// The path to the built program comes from the shared test support; the fixture checks that it
// exists before a test runs it.
fs::path ToolPath() { return testing::ToolPath("crumble-vox"); }

using Result = testing::CommandResult;

// The arguments are pasted behind the program's path as one string, so a caller puts its own
// spaces between them. The result carries the exit status and the printed text, which is what
// these tests judge.
Result RunTool(const std::string& arguments) { return testing::RunCommand(ToolPath().string() + " " + arguments); }

class CrumbleVoxToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a build without the tool reports
    // skipped tests and not failed ones.
    if (!fs::exists(ToolPath())) GTEST_SKIP() << "crumble-vox is not built";
  }
  // Relative names such as "mmmm/chr_mike.vox" are appended straight to this string, so it has to
  // end with a separator.
  const std::string models = testing::vox::SharedModels();
};

TEST_F(CrumbleVoxToolTest, InfoPrintsOneFigurePerLine) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  Result r = RunTool(models + "mmmm/chr_mike.vox");
  EXPECT_NE(r.status, 0) << "a subcommand is required";
  r = RunTool("info " + models + "mmmm/chr_mike.vox");
  ASSERT_EQ(r.status, 0) << r.output;
  // The whole output is compared, so the order of the figures, their labels and the final newline
  // are all fixed by this line.
  EXPECT_EQ(r.output, "models: 1\nsize: 8 11 6\nvoxels: 291\ncolors: 6\nquads: 352\n");
}

TEST_F(CrumbleVoxToolTest, ImportWritesADescriptorThatLoadsBack) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("crumble-vox-tool-" + std::to_string(::getpid()));
  fs::create_directories(dir / "voxels");
  Result r = RunTool("import " + models + "mmmm/obj_hydrant.vox " + (dir / "voxels/hydrant.json").string() +
                     " --durability 20");
  ASSERT_EQ(r.status, 0) << r.output;
  {
    // The engine takes `dir` as its root, which is why the key "voxels/hydrant.json" finds the
    // file written above. The inner block ends the engine's life before the folder is deleted.
    host::Engine engine(host::EngineOptions{dir, {}});
    auto asset = engine.Assets().Load<VoxelMeshAsset>("voxels/hydrant.json");
    EXPECT_EQ(asset->Durability, 20);
    EXPECT_EQ(asset->Target, "obj_hydrant");
    VoxScene scene = ReadVoxFile(models + "mmmm/obj_hydrant.vox");
    // This has to be an assertion that stops the test: the loop below moves `it` once per scene
    // voxel, and with fewer voxels in the asset it would run past the end.
    ASSERT_EQ(asset->GetVoxelData().size(), scene.Voxels.size());
    auto it = asset->GetVoxelData().begin();
    // Both containers are walked side by side, so this checks the order of the cells as well as
    // their content. The scene stores palette indices while the asset stores colours, hence the
    // palette lookup.
    for (const auto& [v, index] : scene.Voxels) {
      EXPECT_EQ(it->first, v);
      EXPECT_EQ(it->second.Color, scene.Palette[index]);
      ++it;
    }
  }
  fs::remove_all(dir);
}

TEST_F(CrumbleVoxToolTest, BadInputPrintsOneErrorLineAndFails) {
  CRUMBLE_SKIP_WITHOUT_SHARED_MODELS();
  fs::path broken = fs::temp_directory_path() / ("crumble-vox-broken-" + std::to_string(::getpid()) + ".vox");
  // A valid start that breaks off: the magic, version 150, then a MAIN chunk whose header ends
  // after its first size, 100. The cast is needed because 150 does not fit a signed char inside
  // braces.
  const char bytes[] = {'V', 'O', 'X', ' ', char(150), 0, 0, 0, 'M', 'A', 'I', 'N', 100, 0, 0, 0};
  std::ofstream(broken, std::ios::binary).write(bytes, sizeof bytes);
  for (const std::string& arguments : {"info " + broken.string(), "info " + models + "fixtures/not_a.vox",
                                       "import " + broken.string() + " " + broken.string() + ".json"}) {
    SCOPED_TRACE(arguments);
    Result r = RunTool(arguments);
    EXPECT_EQ(r.status, 1);
    // Exactly one newline means one line of output that is also terminated; a second message or a
    // missing line end fails here.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find("offset"), std::string::npos) << r.output;
  }
  EXPECT_FALSE(fs::exists(broken.string() + ".json"));
  // A durability the descriptor cannot hold is refused before anything is written.
  for (const char* durability : {"-1", "inf"}) {
    // The model is a good one this time, so the durability is the only reason left to fail. The
    // output path is the one just checked to be absent.
    Result r =
        RunTool("import " + models + "mmmm/obj_hydrant.vox " + broken.string() + ".json --durability " + durability);
    EXPECT_EQ(r.status, 1) << durability;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(fs::exists(broken.string() + ".json")) << durability;
  }
  fs::remove(broken);
}

// --- The same on models written here, and what every clone can check ------------------------------

TEST_F(CrumbleVoxToolTest, InfoAndImportOfAWrittenModel) {
  testing::TempFolder folder;
  testing::vox::WriteBytes(folder.Path() / "figure.vox", testing::vox::SmallFigure());
  fs::create_directories(folder.Path() / "voxels");
  Result r = RunTool("info " + (folder.Path() / "figure.vox").string());
  ASSERT_EQ(r.status, 0) << r.output;
  // A 3 × 4 × 2 block shows 2 × (3·4 + 3·2 + 4·2) = 52 faces.
  EXPECT_EQ(r.output, "models: 1\nsize: 3 4 2\nvoxels: 24\ncolors: 3\nquads: 52\n");
  r = RunTool("import " + (folder.Path() / "figure.vox").string() + " " +
              (folder.Path() / "voxels/figure.json").string() + " --durability 20");
  ASSERT_EQ(r.status, 0) << r.output;
  host::Engine engine(host::EngineOptions{folder.Path(), {}});
  // The asset key is relative to the engine's root, the temporary folder, not to the working
  // directory.
  auto asset = engine.Assets().Load<VoxelMeshAsset>("voxels/figure.json");
  EXPECT_EQ(asset->Durability, 20);
  EXPECT_EQ(asset->GetVoxelData().size(), 24u);
  // The target is the model's file name without folder or extension.
  EXPECT_EQ(asset->Target, "figure");
}

TEST_F(CrumbleVoxToolTest, BadWrittenInputAndAModelTooCostlyPrintOneLineNamingTheFile) {
  testing::TempFolder folder;
  folder.Write("not_a.vox", "# not a model\n");
  // A checkerboard: every voxel alone, six faces each, past what one asset may cost.
  std::vector<testing::vox::V> cells;
  // Neighbours across a face differ by one in x + y + z, so keeping even sums leaves no two voxels
  // touching. Half of 128³ is 1,048,576 voxels, which makes 6,291,456 faces.
  for (int x = 0; x < 128; ++x)
    for (int y = 0; y < 128; ++y)
      for (int z = 0; z < 128; ++z)
        if ((x + y + z) % 2 == 0) cells.push_back({uint8_t(x), uint8_t(y), uint8_t(z), 1});
  testing::vox::WriteBytes(
      folder.Path() / "checkerboard.vox",
      testing::vox::File(testing::vox::Join({testing::vox::Size(128, 128, 128), testing::vox::Xyzi(cells)})));
  for (const char* name : {"not_a.vox", "checkerboard.vox"}) {
    std::string file = (folder.Path() / name).string();
    for (const std::string& arguments : {"info " + file, "import " + file + " " + file + ".json"}) {
      SCOPED_TRACE(arguments);
      Result r = RunTool(arguments);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
      // Searching backwards from position 0 can only match at the very start, so this is a "starts
      // with" test.
      EXPECT_EQ(r.output.rfind("crumble-vox: " + file + ": ", 0), 0u) << "the path, once: " << r.output;
    }
    EXPECT_FALSE(fs::exists(file + ".json"));
  }
  // The loop above would also accept a parse error for the checkerboard; this makes sure that it
  // is the face limit that refuses it.
  EXPECT_NE(RunTool("info " + (folder.Path() / "checkerboard.vox").string()).output.find("voxel faces (limit"),
            std::string::npos);
}

TEST_F(CrumbleVoxToolTest, UsageErrorsExit2AndVersionAnswers) {
  Result version = RunTool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("crumble-vox ", 0), 0u) << version.output;
  Result wrong = RunTool("--frobnicate");
  // A wrong command line exits with 2, which lets a script tell it from bad input, which exits
  // with 1.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.output.rfind("crumble-vox: ", 0), 0u) << wrong.output;
}

}  // namespace
}  // namespace crumble
