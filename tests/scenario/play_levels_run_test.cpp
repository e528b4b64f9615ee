// The game plays by itself from the command line: a headless run walks menu → level → results →
// menu → next level, and --play-levels plays levels in a row and reports each. The small duel
// scene ends within seconds of play, so these runs stay short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/play_content.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

using testing::ContentCopy;
using testing::ReadJsonFile;
using testing::RunGame;

std::vector<nlohmann::json> ReadJsonLines(const fs::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

/// "event" or "event level" for each analytics line.
std::vector<std::string> Events(const fs::path& dataDir) {
  std::vector<std::string> events;
  for (const auto& e : ReadJsonLines(dataDir / "analytics.jsonl"))
    events.push_back(e["event"].get<std::string>() + (e.contains("level") ? " " + e["level"].get<std::string>() : ""));
  return events;
}

/// Where each of `lines` first appears in `output`, each searched after the one before; npos
/// from the first that is missing on.
std::vector<size_t> InOrder(const std::string& output, const std::vector<std::string>& lines) {
  std::vector<size_t> at;
  size_t from = 0;
  for (const std::string& line : lines) {
    from = from == std::string::npos ? from : output.find(line, from);
    at.push_back(from);
  }
  return at;
}

/// Two duel scenes, played in turn.
struct TwoDuels {
  ContentCopy content;
  TwoDuels() {
    content.CopyScene("test_duel", "test_duel_b");
    content.PlayOnly({"test_duel", "test_duel_b"});
  }
  std::string Arguments() const { return "--headless --content " + content.Path().string(); }
};

TEST(PlayByItself, AHeadlessRunWalksMenuLevelResultsMenuAndTheNextLevel) {
  TwoDuels duels;
  testing::TempFolder data;
  auto run = RunGame(duels.Arguments() + " --frames 1500 --data-dir " + data.Path().string());
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<std::string> walk = {
      "scene \"menu\" loaded",   "pressed \"Play Button\"",     "scene \"test_duel\" loaded",
      "level finished: ",        "pressed \"Continue Button\"", "scene \"menu\" loaded",
      "pressed \"Play Button\"", "scene \"test_duel_b\" loaded"};
  std::vector<size_t> at = InOrder(run.output, walk);
  for (size_t i = 0; i < walk.size(); ++i) EXPECT_NE(at[i], std::string::npos) << walk[i] << "\n" << run.output;

  std::vector<std::string> events = Events(data.Path());
  ASSERT_GE(events.size(), 6u) << run.output;
  bool won = run.output.find("level finished: won") != std::string::npos;
  std::vector<std::string> expected = {"main menu loaded", "gameplay started",
                                       "level started 1",  won ? "level completed" : "level failed",
                                       "gameplay started", "level started 2"};
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 6), expected);
}

TEST(PlayByItself, PlaysLevelsInOrderFromTheSavedProgressWrappingRoundAndReportsEach) {
  TwoDuels duels;
  testing::TempFolder data, out;
  data.Write("preferences.json", R"({"CURR_LEVEL": 1})");
  fs::path reports = out.Path() / "made" / "here";
  auto run = RunGame(duels.Arguments() + " --play-levels 3 --report-dir " + reports.string() +
                     " --frames 6000 --data-dir " + data.Path().string());
  ASSERT_EQ(run.status, 0) << run.output;

  nlohmann::json summary = ReadJsonFile(reports / "summary.json");
  EXPECT_EQ(summary["levelsAsked"], 3);
  EXPECT_EQ(summary["levelsPlayed"], 3);
  EXPECT_EQ(summary["complete"], true);
  ASSERT_EQ(summary["levels"].size(), 3u);
  const std::vector<std::string> order = {"test_duel_b", "test_duel", "test_duel_b"};
  std::vector<double> lengths;
  int won = 0;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& entry = summary["levels"][i];
    EXPECT_EQ(entry["run"], int(i) + 1);
    EXPECT_EQ(entry["scene"], order[i]);
    nlohmann::json report = ReadJsonFile(reports / entry["report"].get<std::string>());
    EXPECT_EQ(report["scene"], order[i]);
    EXPECT_EQ(report["outcome"], entry["outcome"]);
    EXPECT_EQ(report["matchSeconds"], entry["matchSeconds"]);
    double seconds = report["matchSeconds"];
    EXPECT_GT(seconds, 0.0);
    EXPECT_LT(seconds, 60.0) << "the duel ends by itself within a minute";
    EXPECT_NEAR(report["finishTime"].get<double>() - report["startTime"].get<double>(), seconds, 2e-3);
    lengths.push_back(seconds);
    bool levelWon = report["outcome"] == "won";
    won += levelWon ? 1 : 0;

    const auto& player = report["player"];
    EXPECT_EQ(player["name"], "YOU");
    EXPECT_EQ(player["place"] == 1, levelWon);
    EXPECT_GE(player["stage"].get<int>(), 0);
    EXPECT_GE(player["points"].get<int>(), 0);
    EXPECT_EQ(player["kills"].get<int>() >= 1, levelWon) << "the duel is won by the kill";
    ASSERT_EQ(report["participants"].size(), 2u);
    std::vector<int> places;
    int furthestAtTheEnd = 0;
    for (const auto& p : report["participants"]) {
      EXPECT_FALSE(p["name"].get<std::string>().empty());
      places.push_back(p["place"]);
      furthestAtTheEnd = std::max(furthestAtTheEnd, p["stage"].get<int>());
      if (p["kind"] == "player") {
        EXPECT_EQ(p["place"], player["place"]);
      }
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{1, 2}));
    // Stages never go back, so the furthest stage of the level is at least any body's last one.
    ASSERT_TRUE(report["highestStage"].is_number_integer()) << report.dump();
    EXPECT_GE(report["highestStage"].get<int>(), furthestAtTheEnd);
    EXPECT_LE(report["highestStage"].get<int>(), 5) << "a body has six stages";
    EXPECT_EQ(entry["highestStage"], report["highestStage"]);
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_NEAR(summary["medianMatchSeconds"].get<double>(), lengths[1], 1e-6);
  EXPECT_NEAR(summary["wonShare"].get<double>(), won / 3.0, 1e-9);

  // Progress moves on once per level started, as in a player's own game.
  EXPECT_EQ(ReadJsonFile(data.Path() / "preferences.json")["CURR_LEVEL"], 4);
  std::vector<std::string> started;
  for (const std::string& e : Events(data.Path()))
    if (e.rfind("level started", 0) == 0) started.push_back(e);
  EXPECT_EQ(started, (std::vector<std::string>{"level started 2", "level started 3", "level started 4"}));
  EXPECT_NE(run.output.find("played 3 of 3 levels"), std::string::npos) << run.output;
}

// With too few frames the run says how far it got, in the summary and on stderr, and fails; without
// a data folder it leaves the player's own saved game alone.
TEST(PlayByItself, ARunCutShortByFramesFailsAndWritesNoSavedProgress) {
  TwoDuels duels;
  testing::TempFolder home, out;
  auto run = testing::RunCommand("XDG_DATA_HOME=" + home.Path().string() + " HOME=" + home.Path().string() + " " +
                                 CRUMBLE_GAME_BINARY + " " + duels.Arguments() +
                                 " --play-levels 2 --frames 200 --report-dir " + out.Path().string());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("crumble: the run ended after 0 of 2 levels (--frames ran out)"), std::string::npos)
      << run.output;
  nlohmann::json summary = ReadJsonFile(out.Path() / "summary.json");
  EXPECT_EQ(summary["complete"], false);
  EXPECT_EQ(summary["levelsPlayed"], 0);
  EXPECT_TRUE(fs::is_empty(home.Path())) << "nothing written to the player's data folder";
}

TEST(PlayByItself, BadPlayArgumentsAreUsageErrors) {
  testing::TempFolder files;
  fs::path file = files.Write("a-file", "x");
  fs::path fresh = files.Path() / "fresh";
  std::string reports = " --report-dir " + fresh.string();
  struct Case {
    std::string arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"--play-levels 0" + reports, "--play-levels"},
      {"--play-levels -1" + reports, "--play-levels"},
      {"--play-levels two" + reports, "--play-levels"},
      {"--play-levels 1", "--report-dir"},
      {reports, "--play-levels"},
      {"--play-levels 1 --level test_duel" + reports, "--level"},
      {"--play-levels 1 --report-dir " + file.string(), "not a folder"},
      {"--play-levels 1 --report-dir " + (file / "below").string(), "cannot make the folder"},
  };
  for (const Case& c : cases) {
    auto run = RunGame("--headless --frames 10 --content " + std::string(CRUMBLE_CONTENT_DIR) + " " + c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output.rfind("crumble: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.arguments << "\n" << run.output;
  }
  EXPECT_FALSE(fs::exists(fresh)) << "a refused run makes no folder";
}

// A level started by name is named in the "level started" report as the menu names it: by its
// number in the levels' order; a scene outside that order by its name. The saved progress stays.
TEST(PlayByItself, ALevelStartedByNameIsReportedByItsNumber) {
  std::vector<std::string> levels = testing::PlayedLevels(CRUMBLE_CONTENT_DIR);
  ASSERT_GE(levels.size(), 2u);
  struct Case {
    std::string scene;
    std::string reported;
  };
  for (const Case& c : {Case{levels[1], "2"}, Case{"test_duel", "test_duel"}}) {
    testing::TempFolder data;
    auto run = RunGame("--headless --frames 90 --level " + c.scene + " --content " + std::string(CRUMBLE_CONTENT_DIR) +
                       " --data-dir " + data.Path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> events = Events(data.Path());
    EXPECT_NE(std::find(events.begin(), events.end(), "level started " + c.reported), events.end())
        << c.scene << ": " << ::testing::PrintToString(events);
    EXPECT_FALSE(fs::exists(data.Path() / "preferences.json")) << "no progress written";
  }
}

}  // namespace
}  // namespace crumble
