// The screens from the command line: a headless run walks the whole loop through the buttons, and
// a malformed --safe-area is refused before anything starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_folder.h"

namespace crumble {
namespace {

struct RunResult {
  int status = -1;
  std::string output;
};

RunResult RunGame(const std::string& arguments) {
  std::string command = std::string(CRUMBLE_GAME_BINARY) + " " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ScreensCommandLine, AHeadlessRunWalksTheDuelTheResultsTheMenuAndTheNextLevel) {
  testing::TempFolder data;
  RunResult run = RunGame("--headless --frames 1500 --level test_duel --safe-area 0,40,540,880 --content " +
                    std::string(CRUMBLE_CONTENT_DIR) + " --data-dir " + data.Path().string());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string& out = run.output;
  size_t duel = out.find("scene \"test_duel\" loaded");
  size_t finished = out.find("level finished", duel);
  size_t pressedContinue = out.find("pressed \"Continue Button\"", finished);
  size_t menu = out.find("scene \"menu\" loaded", pressedContinue);
  size_t pressedPlay = out.find("pressed \"Play Button\"", menu);
  size_t next = out.find("scene \"level1\" loaded", pressedPlay);
  EXPECT_NE(duel, std::string::npos) << out;
  EXPECT_NE(finished, std::string::npos) << out;
  EXPECT_NE(pressedContinue, std::string::npos) << out;
  EXPECT_NE(menu, std::string::npos) << out;
  EXPECT_NE(pressedPlay, std::string::npos) << out;
  EXPECT_NE(next, std::string::npos) << out;
}

TEST(ScreensCommandLine, AMalformedSafeAreaIsRefused) {
  for (const char* bad : {"1,2,3", "0,0,-5,10", "a,b,c,d"}) {
    RunResult run = RunGame(std::string("--headless --frames 1 --safe-area ") + bad);
    EXPECT_EQ(run.status, 2) << bad << ": " << run.output;
    EXPECT_NE(run.output.find("--safe-area"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace crumble
