// What the command line asks of the window and of pictures.
#pragma once

#include <filesystem>

namespace CLI {
class App;
}

namespace crumble::host {

struct RenderOptions {
  /// No window is wanted; GL is opened only when pictures are asked for.
  bool headless = false;
  /// Size of the window's client area, also of the pictures. [Units: pixels] [Limit: 1..16384]
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  bool vsync = false;
  /// Draws offscreen even when a display is available (not on the command line: for tests).
  bool offscreen = false;
  /// Where the picture of the last frame goes; empty for none.
  std::filesystem::path screenshotPath;
  /// A picture every this many seconds (of unscaled time) into `screenshotFolder`; 0 for none.
  double screenshotEverySeconds = 0.0;
  std::filesystem::path screenshotFolder;

  bool WantsPictures() const { return !screenshotPath.empty() || screenshotEverySeconds > 0.0; }
  /// A run needs GL when it shows a window or takes pictures.
  bool NeedsGraphics() const { return !headless || WantsPictures(); }
};

/// Adds --screenshot PATH, --screenshot-every SECONDS DIR, --width, --height, --fullscreen and
/// --vsync to the command line, filling `options` when it is parsed. `options` must outlive `cli`.
void AddRenderOptions(CLI::App& cli, RenderOptions& options);

}  // namespace crumble::host
