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
#include "voxels/voxel_asset_loader.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

fs::path ToolPath() {
  // The game is built at <build>/src/app/crumble and the tools at <build>/tools/<name>.
  return fs::path(CRUMBLE_GAME_BINARY).parent_path().parent_path().parent_path() / "tools" / "crumble-vox";
}

// The status stays -1 when the shell cannot be started or does not exit normally, so that case
// matches neither of the codes the tests expect, 0 and 1.
struct Result {
  int status = -1;
  std::string output;
};

Result RunTool(const std::string& arguments) {
  Result r;
  // The shell folds stderr into stdout, so error lines end up in the same output that the tests
  // read.
  std::string command = ToolPath().string() + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 512> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) r.output.append(buffer.data(), n);
  // This is a wait status, not the exit code. An exit with 1 has to be unpacked by WEXITSTATUS,
  // and that macro has meaning only after WIFEXITED says yes.
  int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

class CrumbleVoxToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so an absent tool does not show up as
    // failures.
    if (!fs::exists(ToolPath())) GTEST_SKIP() << "crumble-vox is not built";
  }
  const std::string models = std::string(CRUMBLE_SHARED_DIR) + "/vox/";
};

TEST_F(CrumbleVoxToolTest, InfoPrintsOneFigurePerLine) {
  Result r = RunTool(models + "mmmm/chr_mike.vox");
  EXPECT_NE(r.status, 0) << "a subcommand is required";
  r = RunTool("info " + models + "mmmm/chr_mike.vox");
  ASSERT_EQ(r.status, 0) << r.output;
  // The whole output is compared, so an added line or a changed order fails here too. The size is
  // in the y-up grid: 8 wide, 11 high, 6 deep.
  EXPECT_EQ(r.output, "models: 1\nsize: 8 11 6\nvoxels: 291\ncolors: 6\nquads: 352\n");
}

TEST_F(CrumbleVoxToolTest, ImportWritesADescriptorThatLoadsBack) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("crumble-vox-tool-" + std::to_string(::getpid()));
  fs::create_directories(dir / "voxels");
  Result r = RunTool("import " + models + "mmmm/obj_hydrant.vox " + (dir / "voxels/hydrant.json").string() + " --durability 20");
  ASSERT_EQ(r.status, 0) << r.output;
  {
    // The engine lives in its own block, so it is gone before its root folder is removed below.
    host::Engine engine(host::EngineOptions{dir, {}});
    auto asset = engine.Assets().Load<VoxelMeshAsset>("voxels/hydrant.json");
    EXPECT_EQ(asset->Durability, 20);
    // No target was given on the command line; the expected name is the model's file name without
    // its extension.
    EXPECT_EQ(asset->Target, "obj_hydrant");
    VoxScene scene = ReadVoxFile(models + "mmmm/obj_hydrant.vox");
    ASSERT_EQ(asset->GetVoxelData().size(), scene.Voxels.size());
    // Both maps are walked in step, so the stored voxels must keep the reader's order as well as
    // its cells and colours.
    auto it = asset->GetVoxelData().begin();
    for (const auto& [v, index] : scene.Voxels) {
      EXPECT_EQ(it->first, v);
      EXPECT_EQ(it->second.Color, scene.Palette[index]);
      ++it;
    }
  }
  fs::remove_all(dir);
}

TEST_F(CrumbleVoxToolTest, BadInputPrintsOneErrorLineAndFails) {
  fs::path broken = fs::temp_directory_path() / ("crumble-vox-broken-" + std::to_string(::getpid()) + ".vox");
  // The header is complete, but the file ends after MAIN's content size, four bytes short of a
  // full chunk header.
  const char bytes[] = {'V', 'O', 'X', ' ', char(150), 0, 0, 0, 'M', 'A', 'I', 'N', 100, 0, 0, 0};
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the tool opens the file.
  std::ofstream(broken, std::ios::binary).write(bytes, sizeof bytes);
  for (const std::string& arguments : {"info " + broken.string(), "info " + models + "fixtures/not_a.vox",
                                       "import " + broken.string() + " " + broken.string() + ".json"}) {
    SCOPED_TRACE(arguments);
    Result r = RunTool(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find("offset"), std::string::npos) << r.output;
  }
  // The failed import above named this path as its output, and it must not leave a partial
  // descriptor there.
  EXPECT_FALSE(fs::exists(broken.string() + ".json"));
  // A durability the descriptor cannot hold is refused before anything is written.
  for (const char* durability : {"-1", "inf"}) {
    Result r = RunTool("import " + models + "mmmm/obj_hydrant.vox " + broken.string() + ".json --durability " + durability);
    EXPECT_EQ(r.status, 1) << durability;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(fs::exists(broken.string() + ".json")) << durability;
  }
  fs::remove(broken);
}

}  // namespace
}  // namespace crumble
