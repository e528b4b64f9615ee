// A real click in a real window (a virtual X server, the click made by the X test extension): on
// PLAY's place it starts the level, anywhere else it does not.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/render/graphics_device.h"
#include "host/render/render_host.h"
#include "host/scene_manager.h"
#include "host/ui/button.h"
#include "host/ui/rect_transform.h"
#include "hud/ui_controller.h"
#include "scenario/game_run.h"
#include "virtual_display.h"

namespace crumble {
namespace {

/// The X test extension, reached at run time (only its shared library is installed): moves the
/// server's pointer and presses its left button as a hand would.
class FakeMouse {
 public:
  explicit FakeMouse(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11_ || !xtst_) return;
    open_ = reinterpret_cast<OpenFn>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<CloseFn>(dlsym(x11_, "XCloseDisplay"));
    flush_ = reinterpret_cast<CloseFn>(dlsym(x11_, "XFlush"));
    motion_ = reinterpret_cast<MotionFn>(dlsym(xtst_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<ButtonFn>(dlsym(xtst_, "XTestFakeButtonEvent"));
    if (open_ && close_ && flush_ && motion_ && button_) display_ = open_(display.c_str());
  }
  ~FakeMouse() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  bool Usable() const { return display_ != nullptr; }
  /// A click at a point of the screen (pixels from its top-left corner).
  void Click(int x, int y) {
    motion_(display_, -1, x, y, 0);
    button_(display_, 1, 1, 0);
    flush_(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    button_(display_, 1, 0, 0);
    flush_(display_);
  }

 private:
  using OpenFn = void* (*)(const char*);
  using CloseFn = int (*)(void*);
  using MotionFn = int (*)(void*, int, int, int, unsigned long);
  using ButtonFn = int (*)(void*, unsigned int, int, unsigned long);
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  OpenFn open_ = nullptr;
  CloseFn close_ = nullptr;
  CloseFn flush_ = nullptr;
  MotionFn motion_ = nullptr;
  ButtonFn button_ = nullptr;
  void* display_ = nullptr;
};

TEST(WindowClick, AClickOnPlayStartsTheLevelAndAClickBesideItDoesNot) {
  ::crumble::testing::VirtualDisplay display("640x720x24");
  if (!display.Name()) GTEST_SKIP() << "no virtual X server (Xvfb) could be started";
  setenv("DISPLAY", display.Name()->c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  FakeMouse mouse(*display.Name());
  if (!mouse.Usable()) GTEST_SKIP() << "the X test extension (libXtst) is not available";

  testing::GameRun game;
  host::RenderOptions options;
  options.width = 270;
  options.height = 480;
  host::RenderHost& host = host::AttachRenderer(game.engine, options);
  ASSERT_FALSE(host.Device()->Offscreen()) << "a real window on the virtual display";
  auto pause = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      game.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  pause(110);  // the menu, uncovered and faded in
  UiController& ui = *game.engine.FindObjectOfType<UiController>(true);
  ASSERT_TRUE(ui.playButton->Interactable());

  int windowX = 0, windowY = 0;
  SDL_GetWindowPosition(host.Device()->Window(), &windowX, &windowY);
  Vec2 corners[4];
  ui.playButton->GameObject().GetComponent<host::ui::RectTransform>()->GetScreenCorners(corners);
  Vec2 play = (corners[0] + corners[2]) * 0.5f;  // bottom-left origin
  auto toRoot = [&](Vec2 p) { return std::pair<int, int>(windowX + int(p.x), windowY + (480 - int(p.y))); };

  auto [bx, by] = toRoot(Vec2(play.x, play.y + 120.0f));  // above the button
  mouse.Click(bx, by);
  pause(30);
  EXPECT_EQ(game.Controller().CurrentLevelIndex(), 0) << "a click beside the button starts nothing";
  EXPECT_TRUE(ui.playButton->Interactable());

  auto [px, py] = toRoot(play);
  mouse.Click(px, py);
  pause(20);
  EXPECT_EQ(game.Controller().CurrentLevelIndex(), 1) << "the click on PLAY started the next level";
  bool loaded = false;
  for (int i = 0; i < 120 && !loaded; ++i) {
    pause(1);
    loaded = game.engine.Scenes().GetSceneByName("level1") != nullptr;
  }
  EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace crumble
