// The device's screen as the UI sees it: its size in pixels and its safe area, the part not hidden
// by a notch, rounded corners or system bars (x, y from the bottom-left, width, height, in pixels).
// On desktop the safe area is the whole window unless one is emulated (`--safe-area X,Y,W,H`);
// an emulated area is clipped to the screen. Pixels are the drawable's (the framebuffer's), as
// for the canvas and the pointer: on a HiDPI window they are finer than the window's points.
#pragma once

#include <optional>
#include <string>

#include "host/ui/rect_transform.h"

namespace crumble::host {
class Engine;
}

namespace crumble::host::ui {

class DeviceScreen {
 public:
  /// The screen's width and height in pixels.
  static Vec2 Size(Engine& engine);
  static Rect SafeArea(Engine& engine);
  /// Emulates a safe area (in pixels), or goes back to the whole screen with nullopt.
  static void EmulateSafeArea(Engine& engine, std::optional<Rect> area);

  /// Reads "X,Y,W,H" (pixels, numbers >= 0, W and H > 0). Returns nullopt and says why in `error`.
  static std::optional<Rect> ParseSafeArea(const std::string& text, std::string& error);

  std::optional<Rect> emulated;
};

}  // namespace crumble::host::ui
