/*
 * Opens an SDL window with an OpenGL or OpenGL ES context and releases both on destruction. The
 * constructor starts SDL video, sets the context attributes, then creates the window and the
 * context, in that order because each step relies on the one before. The offscreen flag, settled
 * along the way, then decides the window's flags, where the drawable size comes from, and whether
 * Present swaps.
 */
#include "host/render/graphics_device.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "host/render/graphics_error.h"
#include "host/render/sanitizer_support.h"

namespace crumble::host {
namespace {

// A variable that is set but empty counts as unset.
bool EnvironmentNames(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// Reads SDL's current error text, so call it before any cleanup that could replace that text.
std::string SdlFailure(const char* what) { return std::string("GraphicsDevice: ") + what + ": " + SDL_GetError(); }

// SDL reads these attributes while creating the window and the context, so they must be set before
// both. The reset drops whatever an earlier device asked for.
void RequestContext(GraphicsApi api) {
  SDL_GL_ResetAttributes();
  if (api == GraphicsApi::OpenGl33Core) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

}  // namespace

bool DisplayAvailable() { return EnvironmentNames("DISPLAY") || EnvironmentNames("WAYLAND_DISPLAY"); }

bool WindowSystemAvailable() {
  if (!DisplayAvailable()) return false;
  // An explicit driver in the environment ("offscreen", "dummy") is the caller's choice of a
  // window: take it as given.
  if (EnvironmentNames("SDL_VIDEODRIVER")) return true;
  // A trial start of the video subsystem. SDL counts starts, so the matching quit below leaves a
  // device that is already open running.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool real = driver != nullptr && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

GraphicsDevice::GraphicsDevice(const GraphicsDeviceOptions& options)
    : offscreen_(options.offscreen || !DisplayAvailable()), api_(options.api) {
  if (options.width <= 0 || options.height <= 0)
    throw GraphicsError("GraphicsDevice: window size " + std::to_string(options.width) + "x" +
                        std::to_string(options.height) + " is not positive");
  // An explicit SDL_VIDEODRIVER in the environment still wins over this hint.
  if (offscreen_) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw GraphicsError(SdlFailure("cannot start SDL video"));
  const char* driver = SDL_GetCurrentVideoDriver();
  // The environment may have picked the offscreen driver although a display exists. The flag is
  // only ever raised here: once offscreen was chosen, it stays so under another driver too.
  if (driver != nullptr && std::string(driver) == "offscreen") offscreen_ = true;

  RequestContext(options.api);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (offscreen_) {
    flags |= SDL_WINDOW_HIDDEN;
  } else {
    flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (window_ == nullptr) {
    // A constructor that throws never gets its destructor run, so each failure path undoes the
    // earlier steps itself. The reason is saved first because the cleanup calls may change SDL's
    // error.
    std::string reason = SdlFailure("cannot open the window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw GraphicsError(reason);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    std::string reason =
        SdlFailure(options.api == GraphicsApi::OpenGl33Core ? "cannot create an OpenGL 3.3 core context"
                                                            : "cannot create an OpenGL ES 3.0 context");
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw GraphicsError(reason);
  }
  SDL_GL_MakeCurrent(window_, context_);
  KeepGraphicsDriverLoaded();
  // Without a display there is no refresh to wait for.
  if (!offscreen_) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  // Offscreen, the requested size is reported as the drawable size without asking SDL.
  offscreenWidth_ = options.width;
  offscreenHeight_ = options.height;
}

// Reverse order of creation: the context goes before its window, and the quit balances the
// constructor's start of SDL video.
GraphicsDevice::~GraphicsDevice() {
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Counts pixels, not window units: a window 1280 wide on a display scaled by two gives 2560.
int GraphicsDevice::DrawableWidth() const {
  if (offscreen_) return offscreenWidth_;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int GraphicsDevice::DrawableHeight() const {
  if (offscreen_) return offscreenHeight_;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void GraphicsDevice::Present() {
  if (!offscreen_) SDL_GL_SwapWindow(window_);
}

std::string GraphicsDevice::Description() const {
  auto text = [](GLenum name) {
    // glGetString returns null on failure, and a std::string must not be built from null.
    const GLubyte* s = glGetString(name);
    return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  const char* driver = SDL_GetCurrentVideoDriver();
  return "OpenGL " + text(GL_VERSION) + " on " + text(GL_RENDERER) + " through the " +
         (driver != nullptr ? driver : "unknown") + " video driver";
}

}  // namespace crumble::host
