// The authoring tools as programs: their version, usage errors, and errors that name a path once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

fs::path Tool(const std::string& name) { return testing::ToolPath(name); }

using Result = testing::CommandResult;
using testing::RunCommand;

TEST(AuthoringToolsTest, EveryToolHasAVersionAndExits2OnAUsageError) {
  for (const char* name : {"crumble-vox", "crumble-stages", "crumble-city", "crumble-voxelize"}) {
    SCOPED_TRACE(name);
    if (!fs::exists(Tool(name))) GTEST_SKIP() << name << " is not built";
    Result version = RunCommand(Tool(name).string() + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string(name) + " 0.1.0\n");
    Result wrong = RunCommand(Tool(name).string() + " --frobnicate");
    EXPECT_EQ(wrong.status, 2);
    // Searching backwards from position 0 can match only at the very start, so the message must
    // begin with the tool's name.
    EXPECT_EQ(wrong.output.rfind(std::string(name) + ": ", 0), 0u) << wrong.output;
  }
}

TEST(AuthoringToolsTest, StagesLaysOutStaleSlotsAndNamesABrokenStageOnce) {
  if (!fs::exists(Tool("crumble-stages"))) GTEST_SKIP() << "crumble-stages is not built";
  // The test edits stages, so it works on a copy and leaves the real content untouched.
  testing::TempFolder content;
  fs::copy(CRUMBLE_CONTENT_DIR, content.Path(), fs::copy_options::recursive);
  // A designer doubled the inner cube: the stored slots no longer fit, which the game refuses and
  // the tool mends.
  nlohmann::json stage = nlohmann::json::parse(content.Read("stages/body_stage_0.json"));
  stage["CharacterSizePower"] = 1;
  content.Write("stages/body_stage_0.json", stage.dump());
  std::string tool = Tool("crumble-stages").string() + " --content " + content.Path().string();
  // With --check, stale slots are reported through status 2 and a message; the run without it does
  // the mending.
  Result check = RunCommand(tool + " --check stages/body_stage_0.json");
  EXPECT_EQ(check.status, 2) << check.output;
  EXPECT_NE(check.output.find("OUT OF DATE"), std::string::npos) << check.output;
  Result mend = RunCommand(tool + " stages/body_stage_0.json");
  EXPECT_EQ(mend.status, 0) << mend.output;
  // A second check reads the file again, which shows that the mended slots were really written to
  // disk.
  EXPECT_EQ(RunCommand(tool + " --check stages/body_stage_0.json").status, 0);

  // `stage` still holds the JSON parsed before the mend; only the size changes here, to 40, above
  // the limit of 30.
  stage["CharacterSizePower"] = 40;
  content.Write("stages/body_stage_1.json", stage.dump());
  Result broken = RunCommand(tool + " stages/body_stage_1.json");
  // Content that cannot be used ends with 1, unlike the 2 for usage errors and stale slots.
  EXPECT_EQ(broken.status, 1);
  // Comparing the whole output, not searching in it, is what proves the path appears just once.
  EXPECT_EQ(broken.output, "crumble-stages: stages/body_stage_1.json: /CharacterSizePower: must be 0..30, found 40\n");
}

}  // namespace
}  // namespace crumble
