// The built game steered by its pilot, recorded and replayed, as a script would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

using RunResult = testing::CommandResult;
using testing::RunGame;

// The options shared by the runs, with a fixed seed so that their input is what sets them apart.
// The string ends without a space, so whatever a caller appends must start with one.
std::string Level1(const testing::TempFolder& data, int frames) {
  return "--headless --level level1 --seed 5 --frames " + std::to_string(frames) + " --content " +
         std::string(CRUMBLE_CONTENT_DIR) + " --data-dir " + data.Path().string();
}

// Returns the points of the first participant of kind "player", or -1 when the report lists none,
// so a missing player can't be mistaken for one with 0 points.
int PlayerPoints(const nlohmann::json& report) {
  for (const auto& p : report["participants"])
    if (p["kind"] == "player") return p["points"].get<int>();
  return -1;
}

// The pilot against the same seed with no input at all (an empty recording stands still).
// Each run starts from the same saved progress (its own data folder): the next level after this
// one comes from it.
TEST(PilotRun, SteersToMorePointsThanStandingStillAndReplaysToTheSameReport) {
  // One folder holds the recording and the reports; the other three keep each run's saved progress
  // apart, so no run starts from what an earlier one saved.
  testing::TempFolder files, recordData, replayData, stillData;
  std::filesystem::path recording = files.Path() / "input.jsonl";
  // 3600 frames are one minute of play at 60 frames a second. This run must come first and
  // succeed, since the next one reads the recording it writes.
  RunResult piloted = RunGame(Level1(recordData, 3600) + " --record-input " + recording.string() + " --report " +
                              (files.Path() / "piloted.json").string());
  ASSERT_EQ(piloted.status, 0) << piloted.output;
  RunResult replayed = RunGame(Level1(replayData, 3600) + " --replay-input " + recording.string() + " --report " +
                               (files.Path() / "replayed.json").string());
  ASSERT_EQ(replayed.status, 0) << replayed.output;
  // The smallest complete recording: a header line and an end line that counts zero frames. The
  // run still lasts its 3600 frames, without input.
  files.Write("still.jsonl", "{\"crumble-input\": 1}\n{\"end\": true, \"frames\": 0}\n");
  RunResult still = RunGame(Level1(stillData, 3600) + " --replay-input " + (files.Path() / "still.jsonl").string() +
                            " --report " + (files.Path() / "still.json").string());
  ASSERT_EQ(still.status, 0) << still.output;

  auto pilotedReport = nlohmann::json::parse(files.Read("piloted.json"));
  auto replayedReport = nlohmann::json::parse(files.Read("replayed.json"));
  auto stillReport = nlohmann::json::parse(files.Read("still.json"));
  // The whole reports are compared as JSON values, so any field that differs between two runs of
  // the same input fails the test, while the order of keys doesn't matter.
  EXPECT_EQ(pilotedReport, replayedReport) << piloted.output << replayed.output;
  // The margin keeps a lucky piece or two from passing as steering: if standing still earned 5
  // points, the pilot would need at least 26.
  EXPECT_GT(PlayerPoints(pilotedReport), PlayerPoints(stillReport) + 20) << piloted.output << still.output;
  EXPECT_NE(files.Read("input.jsonl").find("\"down\""), std::string::npos) << "the pilot pressed the pointer";
}

// The name becomes the test's suffix, so it must be unique and made of letters and digits. The
// text is the complete file content, and expected is a part of the message that the output must
// contain.
struct BadRecording {
  const char* name;
  const char* text;
  const char* expected;
};

class BadRecordingTest : public ::testing::TestWithParam<BadRecording> {};

// The message has to be the entire output: exactly one newline is counted, so a second line of any
// kind fails the test.
TEST_P(BadRecordingTest, EndsTheRunWithOneLineNamingFileAndLine) {
  testing::TempFolder data;
  data.Write("bad.jsonl", GetParam().text);
  RunResult run = RunGame(Level1(data, 10) + " --replay-input " + (data.Path() / "bad.jsonl").string());
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_NE(run.output.find("bad.jsonl:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(GetParam().expected), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRecordingTest,
    ::testing::Values(
        BadRecording{"NotJson", "{\"crumble-input\": 1}\n{\"frame\": 0, oops\n{\"end\": true, \"frames\": 0}\n",
                     "bad.jsonl:2: not a JSON object"},
        BadRecording{"Truncated", "{\"crumble-input\": 1}\n{\"frame\": 0, \"dt\": 0.01, \"events\": []}\n{\"fra",
                     "bad.jsonl:3: truncated line"},
        BadRecording{"NoEndLine", "{\"crumble-input\": 1}\n{\"frame\": 0, \"dt\": 0.01, \"events\": []}\n",
                     "bad.jsonl:2: truncated"},
        BadRecording{"UnknownEvent",
                     "{\"crumble-input\": 1}\n{\"frame\": 0, \"dt\": 0.01, \"events\": [{\"type\": \"tap\"}]}\n"
                     "{\"end\": true, \"frames\": 1}\n",
                     "bad.jsonl:2: unknown event type"},
        BadRecording{"HugeCoordinate",
                     "{\"crumble-input\": 1}\n{\"frame\": 0, \"dt\": 0.01, \"events\": [{\"type\": \"down\", \"x\": "
                     "1e300, \"y\": 0}]}\n{\"end\": true, \"frames\": 1}\n",
                     "bad.jsonl:2: \"x\""},
        BadRecording{"FramesOutOfOrder",
                     "{\"crumble-input\": 1}\n{\"frame\": 3, \"dt\": 0.01, \"events\": []}\n"
                     "{\"frame\": 2, \"dt\": 0.01, \"events\": []}\n{\"end\": true, \"frames\": 2}\n",
                     "bad.jsonl:3: frame 2 does not follow frame 3"},
        BadRecording{"WrongCount", "{\"crumble-input\": 1}\n{\"end\": true, \"frames\": 4}\n",
                     "bad.jsonl:2: the end line counts 4"},
        BadRecording{"NoHeader", "{\"frame\": 0}\n", "bad.jsonl:1: not an input recording"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PilotRun, ARecordingThatCannotBeReadIsAnError) {
  testing::TempFolder data;
  RunResult run = RunGame(Level1(data, 10) + " --replay-input " + (data.Path() / "missing.jsonl").string());
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("missing.jsonl:0: cannot read"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace crumble
