// The screens from the command line: a malformed --safe-area is refused before anything starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>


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

TEST(ScreensCommandLine, AMalformedSafeAreaIsRefused) {
  for (const char* bad : {"1,2,3", "0,0,-5,10", "a,b,c,d"}) {
    RunResult run = RunGame(std::string("--headless --frames 1 --safe-area ") + bad);
    EXPECT_EQ(run.status, 2) << bad << ": " << run.output;
    EXPECT_NE(run.output.find("--safe-area"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace crumble
