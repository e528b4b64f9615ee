// The game on a desktop: with a display (here a virtual X server), the headless picture command
// opens a real window and draws the first level in it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "render_test_support.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

/// A virtual X server on a display number it picks itself; stopped when this goes.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  /// The DISPLAY value, or nothing when the server could not start.
  const std::optional<std::string>& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::optional<std::string> name_;
};

TEST(RenderWindow, TheHeadlessPictureCommandOpensARealWindowWhereThereIsADisplay) {
  VirtualDisplay display;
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
