// The screens from the command line: a malformed --safe-area is refused before anything starts.
#include <gtest/gtest.h>

#include "support/run_command.h"

#include <cstdio>
#include <string>

namespace crumble {
namespace {

using RunResult = testing::CommandResult;
using testing::RunGame;

TEST(ScreensCommandLine, AMalformedSafeAreaIsRefused) {
  for (const char* bad : {"1,2,3", "0,0,-5,10", "a,b,c,d"}) {
    RunResult run = RunGame(std::string("--headless --frames 1 --safe-area ") + bad);
    EXPECT_EQ(run.status, 2) << bad << ": " << run.output;
    EXPECT_NE(run.output.find("--safe-area"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace crumble
