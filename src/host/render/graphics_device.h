// The window and its GL context. With a display (DISPLAY or WAYLAND_DISPLAY set) it opens a real
// window; without one it uses SDL's offscreen video driver, which renders on Mesa's software
// rasteriser, so that pictures can be drawn on any machine. Only what is asked for a picture or a
// window creates a device: runs that draw nothing never touch GL.
// Main thread only (the thread that opened it, where its context is current); Window() and
// Context() belong to the device, valid until it is destroyed.
#pragma once

#include <string>

struct SDL_Window;

namespace crumble::host {

enum class GraphicsApi {
  /// OpenGL 3.3 core profile, for desktops.
  OpenGl33Core,
  /// OpenGL ES 3.0, as on phones (also used to check that the shaders compile there).
  OpenGlEs30,
};

struct GraphicsDeviceOptions {
  /// Size of the window's client area in screen pixels. [Limit: > 0]
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  /// Waits for the display's refresh at every Present.
  bool vsync = false;
  /// Renders without a display even when one is available.
  bool offscreen = false;
  GraphicsApi api = GraphicsApi::OpenGl33Core;
  std::string title = "Crumble";
};

/// True when the environment names a display to open windows on.
bool DisplayAvailable();
/// True when a window can really open: a display is named and the windowing system answers (a
/// DISPLAY naming no running server does not count).
bool WindowSystemAvailable();

class GraphicsDevice {
 public:
  /// Opens the window and makes its context current; throws GraphicsError saying what failed and
  /// SDL's reason.
  explicit GraphicsDevice(const GraphicsDeviceOptions& options);
  ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  /// True when drawing goes nowhere but to pictures (no display, or asked so).
  bool Offscreen() const { return offscreen_; }
  GraphicsApi Api() const { return api_; }
  /// Size of the drawable surface in pixels (larger than the window on high-density screens).
  int DrawableWidth() const;
  int DrawableHeight() const;
  /// Shows the frame drawn into the default framebuffer (nothing to do offscreen).
  void Present();
  /// "OpenGL 4.5 (Core Profile) Mesa 22.3.6 on llvmpipe (...) through the offscreen driver".
  std::string Description() const;

  SDL_Window* Window() const { return window_; }
  void* Context() const { return context_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  GraphicsApi api_ = GraphicsApi::OpenGl33Core;
  int offscreenWidth_ = 0;
  int offscreenHeight_ = 0;
};

}  // namespace crumble::host
