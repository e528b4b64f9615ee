// The game on a desktop: with a display (here a virtual X server), the headless picture command
// opens a real window and draws the first level in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "render_test_support.h"
#include "support/temp_folder.h"
#include "virtual_display.h"

namespace crumble {
namespace {

TEST(RenderWindow, TheHeadlessPictureCommandOpensARealWindowWhereThereIsADisplay) {
  ::crumble::testing::VirtualDisplay display("640x480x24");
  if (!display.Name()) GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
  ::crumble::testing::TempFolder folder;
  auto shot = folder.Path() / "shot.png";
  std::string command = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + *display.Name() + " " +
                        CRUMBLE_GAME_BINARY + " --headless --frames 200 --width 320 --height 180 --screenshot " +
                        shot.string() + " --data-dir " + (folder.Path() / "data").string() + " --content " +
                        CRUMBLE_CONTENT_DIR + " > " + (folder.Path() / "log.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << folder.Read("log.txt");
  std::string log = folder.Read("log.txt");
  EXPECT_NE(log.find("through the x11 video driver"), std::string::npos) << log;
  EXPECT_NE(log.find("scene \"level1\" loaded"), std::string::npos) << log;
  int w = 0, h = 0;
  int colours = host::render_test::DistinctColoursOfPng(shot.string(), w, h);
  ASSERT_GE(colours, 0) << "no readable picture";
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
  EXPECT_GT(colours, 40) << "a flat or nearly empty picture";
}

}  // namespace
}  // namespace crumble
