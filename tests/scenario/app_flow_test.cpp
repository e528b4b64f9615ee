// Runs the built game as a player or a script would and reads what it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

using RunResult = testing::CommandResult;
using testing::RunGame;

// Each non-empty line is parsed as a JSON document of its own; a malformed one throws out of parse
// and fails the test. A file that cannot be opened gives an empty list instead of an error, which
// is why callers assert the size before they index.
std::vector<nlohmann::json> ReadJsonLines(const fs::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(AppFlowTest, AutoplayWalksFromStartUpToTheLevelsAndKeepsProgress) {
  testing::TempFolder data;
  std::string args = "--headless --frames 300 --autoplay --content " + std::string(CRUMBLE_CONTENT_DIR) +
                     " --data-dir " + data.Path().string();
  RunResult first = RunGame(args);
  ASSERT_EQ(first.status, 0) << first.output;
  auto events = ReadJsonLines(data.Path() / "analytics.jsonl");
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0]["event"], "main menu loaded");
  EXPECT_EQ(events[1]["event"], "gameplay started");
  EXPECT_EQ(events[2]["event"], "level started");
  EXPECT_EQ(events[2]["level"], "1");
  auto prefs = nlohmann::json::parse(data.Read("preferences.json"));
  EXPECT_EQ(prefs["CURR_LEVEL"], 1);

  RunResult second = RunGame(args);
  ASSERT_EQ(second.status, 0) << second.output;
  events = ReadJsonLines(data.Path() / "analytics.jsonl");
  // Both runs use the same data folder, and the event file grows across them. The first run's
  // three events hold indices 0 to 2, so the second run's "level started" is at 2 + 3 = 5; one
  // more event in the first run would shift that index.
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(events[5]["level"], "2");
  EXPECT_EQ(nlohmann::json::parse(data.Read("preferences.json"))["CURR_LEVEL"], 2);
}

// A headless run says what happened in the level: the scenes it entered, each body's new stage,
// and at the end where the level stands.
TEST(AppFlowTest, HeadlessRunPrintsTheLevelsEvents) {
  testing::TempFolder data;
  RunResult run = RunGame("--headless --frames 420 --level sandbox --content " + std::string(CRUMBLE_CONTENT_DIR) +
                          " --data-dir " + data.Path().string());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("scene \"sandbox\" loaded"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("YOU reached stage 1 with"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("level \"sandbox\" PLAYING"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("YOU (player): "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ran 420 frames"), std::string::npos) << run.output;
}

// One way to spoil scenes/start.json: the first occurrence of from becomes to, and expected must
// then show up in the output. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores and must differ between cases.
struct BrokenScene {
  const char* name;
  const char* from;
  const char* to;
  const char* expected;
};

class BrokenContentTest : public ::testing::TestWithParam<BrokenScene> {};

TEST_P(BrokenContentTest, EndsTheRunWithOneLineNamingFileAndField) {
  testing::TempFolder content;
  fs::copy(CRUMBLE_CONTENT_DIR, content.Path(), fs::copy_options::recursive);
  std::string start = content.Read("scenes/start.json");
  size_t at = start.find(GetParam().from);
  // The text has to match the file exactly, spaces included. If start.json is reformatted and the
  // text is gone, the test stops here, before replace would throw std::out_of_range for npos.
  ASSERT_NE(at, std::string::npos);
  start.replace(at, std::string(GetParam().from).size(), GetParam().to);
  content.Write("scenes/start.json", start);
  testing::TempFolder data;
  RunResult run =
      RunGame("--headless --frames 10 --content " + content.Path().string() + " --data-dir " + data.Path().string());
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_NE(run.output.find("scenes/start.json"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(GetParam().expected), std::string::npos) << run.output;
}

// The first case keeps the value and spoils the key, so the message has to name the unknown key
// itself. The second keeps the key and turns the number 1 into a string, so the message has to
// name the field.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenContentTest,
                         ::testing::Values(BrokenScene{"MisspeltField", "\"MenuIndex\"", "\"MenuIndx\"", "MenuIndx"},
                                           BrokenScene{"WrongType", "\"MenuIndex\": 1", "\"MenuIndex\": \"one\"",
                                                       "MenuIndex"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppFlowTest, HelpAndVersionSayWhatTheyUsuallySay) {
  RunResult help = RunGame("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--headless"), std::string::npos);
  RunResult version = RunGame("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.output.find("crumble"), std::string::npos);
  RunResult unknownLevel =
      RunGame("--headless --frames 5 --level ../../etc/passwd --content " + std::string(CRUMBLE_CONTENT_DIR));
  EXPECT_NE(unknownLevel.status, 0);
  EXPECT_NE(unknownLevel.output.find("no scene named"), std::string::npos) << unknownLevel.output;
}

TEST(AppFlowTest, UsageErrorsExit2WithOneCrumbleLine) {
  testing::TempFolder data;
  data.Write("not-a-folder", "x");
  const std::string content = " --content " + std::string(CRUMBLE_CONTENT_DIR);
  struct Case {
    std::string arguments;
    const char* expected;
  };
  // 18446744073709551616 is 2^64, one above the largest unsigned 64-bit value. The run after the
  // loop passes 2^64 - 1 and has to succeed, so the two pin the seed's upper limit from both
  // sides.
  const Case cases[] = {
      {"--frobnicate", "--frobnicate"},
      {"--frames -1 --headless", "--frames"},
      {"--frames ten --headless", "--frames"},
      {"--seed -1 --headless --frames 1", "--seed"},
      {"--seed 18446744073709551616 --headless --frames 1", "--seed"},
      {"--headless --frames 1 --data-dir " + (data.Path() / "not-a-folder").string(), "not a folder"},
  };
  for (const Case& c : cases) {
    RunResult run = RunGame(c.arguments + content);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
    // rfind with start position 0 can match only at index 0, which makes this a check of the
    // prefix.
    EXPECT_EQ(run.output.rfind("crumble: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
  RunResult largest =
      RunGame("--seed 18446744073709551615 --headless --frames 1 --data-dir " + data.Path().string() + "/d" + content);
  EXPECT_EQ(largest.status, 0) << largest.output;
}

TEST(AppFlowTest, AListedSceneThatCannotLoadEndsTheRunWithItsError) {
  // "missing" leaves the file deleted, "directory" puts a folder in its place, and "link" puts a
  // symbolic link there to a file outside the content folder. All three have to give status 1, not
  // the 2 of usage errors.
  for (const char* how : {"missing", "directory", "link"}) {
    SCOPED_TRACE(how);
    testing::TempFolder content, outside, data;
    fs::copy(CRUMBLE_CONTENT_DIR, content.Path(), fs::copy_options::recursive);
    fs::remove(content.Path() / "scenes/sandbox.json");
    if (std::string(how) == "directory") fs::create_directory(content.Path() / "scenes/sandbox.json");
    if (std::string(how) == "link") {
      outside.Write("sandbox.json", R"({"objects": []})");
      fs::create_symlink(outside.Path() / "sandbox.json", content.Path() / "scenes/sandbox.json");
    }
    RunResult run = RunGame("--headless --frames 240 --level sandbox --content " + content.Path().string() +
                            " --data-dir " + data.Path().string());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("crumble: scenes/sandbox.json: "), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(data.Path() / "preferences.json")) << "nothing is saved by a failed run";
  }
}

TEST(AppFlowTest, WithoutADisplayTheGameSaysSoAndRunsHeadless) {
  testing::TempFolder data;
  // The first environment names no display at all; the second names one, :917, where no server is
  // expected to answer. Both share a data folder, so the second run starts from what the first one
  // saved, and the check on the loaded scene leaves the level's number open.
  for (const char* display : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                              "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:917"}) {
    // popen captures standard output only, so 2>&1 is needed to bring in what the game writes to
    // standard error.
    std::string command = std::string(display) + " " + CRUMBLE_GAME_BINARY + " --frames 400 --content " +
                          CRUMBLE_CONTENT_DIR + " --data-dir " + data.Path().string() + " 2>&1";
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // pclose waits for the game and returns a wait status, not an exit code: WEXITSTATUS means
    // something only when WIFEXITED holds, that is, when no signal ended the process.
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.output;
    EXPECT_NE(run.output.find("crumble: no display; running headless"), std::string::npos) << display << "\n"
                                                                                           << run.output;
    // As with --headless: nobody presses play, so the run goes from the menu into a level.
    EXPECT_NE(run.output.find("scene \"level"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace crumble
