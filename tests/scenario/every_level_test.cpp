// Every level the game plays ends: each is played once by itself, headless, from the menu with the
// pilot steering the player, and must finish with a result within six minutes of game time.
// The levels are read from the content when the suite starts (one test each, so that they run side
// by side): a level added to the game's list is tested without touching this file.
#include <gtest/gtest.h>

#include <cctype>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/play_content.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

constexpr double LongestMatchSeconds = 6 * 60;
/// Frames for start-up, the menu, the load and the countdown on top of the match.
constexpr int SlackFrames = 60 * 30;

struct PlayedLevel {
  std::string scene;
  std::string error;  // why the list could not be read; the test reports it
};

std::vector<PlayedLevel> LevelsOfTheGame() {
  std::vector<PlayedLevel> levels;
  try {
    for (const std::string& scene : testing::PlayedLevels(CRUMBLE_CONTENT_DIR)) levels.push_back({scene, ""});
  } catch (const std::exception& e) {
    levels.push_back({"", e.what()});
  }
  if (levels.empty()) levels.push_back({"", "the gameplay controller lists no levels"});
  return levels;
}

void PrintTo(const PlayedLevel& level, std::ostream* os) { *os << (level.scene.empty() ? "?" : level.scene); }

class EveryLevel : public ::testing::TestWithParam<PlayedLevel> {};

TEST_P(EveryLevel, EndsWithAResultWithinSixMinutesOfPlay) {
  const PlayedLevel& level = GetParam();
  ASSERT_TRUE(level.error.empty()) << level.error;
  testing::ContentCopy content;
  content.PlayOnly({level.scene});
  testing::TempFolder out;
  int frames = int(LongestMatchSeconds * 60) + SlackFrames;
  auto run = testing::RunGame("--headless --play-levels 1 --frames " + std::to_string(frames) + " --content " +
                              content.Path().string() + " --report-dir " + out.Path().string());
  ASSERT_EQ(run.status, 0) << level.scene << " did not finish within " << frames << " frames\n" << run.output;
  nlohmann::json summary = testing::ReadJsonFile(out.Path() / "summary.json");
  ASSERT_EQ(summary["levelsPlayed"], 1) << run.output;
  nlohmann::json report = testing::ReadJsonFile(out.Path() / summary["levels"][0]["report"].get<std::string>());
  EXPECT_EQ(report["scene"], level.scene);
  EXPECT_TRUE(report["outcome"] == "won" || report["outcome"] == "lost") << report.dump(2);
  EXPECT_LE(report["matchSeconds"].get<double>(), LongestMatchSeconds) << report.dump(2);
  EXPECT_FALSE(report["player"].is_null()) << report.dump(2);
  std::printf("%s: %s after %.1f s of play, the furthest body at stage %d\n", level.scene.c_str(),
              report["outcome"].get<std::string>().c_str(), report["matchSeconds"].get<double>(),
              report["highestStage"].get<int>());
}

std::string TestName(const ::testing::TestParamInfo<PlayedLevel>& info) {
  std::string name;
  for (char c : info.param.scene) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name.empty() ? "Unreadable" : name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Game, EveryLevel, ::testing::ValuesIn(LevelsOfTheGame()), TestName);

}  // namespace
}  // namespace crumble
