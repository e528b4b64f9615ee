// The engine's window and drawing: opens the device when the run needs one, feeds the engine's
// input from window events at the start of each frame, draws every active mesh renderer from the
// main camera after the visibility pass, draws the UI and the developer overlay (F1), takes the
// pictures the command line asked for and shows the frame.
//
// A run that is headless and asks for no picture gets a RenderHost without a device: it opens no
// GL context and makes no GL call.
//
// Use (the app):
//   RenderOptions options;  AddRenderOptions(cli, options);  ... parse ...
//   options.headless = <--headless>;
//   AttachRenderer(engine, options);     // before engine.Startup(): sets the screen size
//   while (...) { engine.RunFrame(); if (RenderHostOf(engine).QuitRequested()) break; }
//   FinishRendering(engine);             // writes --screenshot; throws when it cannot
//
// Main thread only; the engine owns its render host (a service), which owns its device and
// renderer: Device() and GetRenderer() are valid as long as the engine.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/event.h"
#include "host/render/render_options.h"
#include "host/render/renderer.h"
#include "host/render/screenshot_schedule.h"

union SDL_Event;

namespace crumble::host {

class Engine;
class GraphicsDevice;
class ImGuiLayer;

class RenderHost {
 public:
  RenderHost();
  ~RenderHost();
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  /// Opens the window or the offscreen context when `options` need one, and ties the host to the
  /// engine's frames. Throws GraphicsError when the device cannot be opened. Call once.
  void Attach(Engine& engine, const RenderOptions& options);

  /// True when a device is open (a window or offscreen pictures).
  bool HasGraphics() const { return device_ != nullptr; }
  GraphicsDevice* Device() const { return device_.get(); }
  /// The renderer (null without graphics); its Settings() set the light, fog, ground and sky.
  Renderer* GetRenderer() const { return renderer_.get(); }
  const RenderOptions& Options() const { return options_; }

  /// The window was closed by its user.
  bool QuitRequested() const { return quitRequested_; }
  /// True while the window has lost the focus and the game clock waits for it.
  bool PausedByFocus() const { return pausedByFocus_; }
  /// Asks the run to end after this frame, as closing the window does.
  void RequestQuit() { quitRequested_ = true; }
  bool OverlayVisible() const { return overlayVisible_; }
  void SetOverlayVisible(bool visible) { overlayVisible_ = visible; }
  /// The developer view (F2): world drawings such as the navigation mesh.
  bool DeveloperViewVisible() const { return developerViewVisible_; }
  void SetDeveloperViewVisible(bool visible) { developerViewVisible_ = visible; }
  int FramesDrawn() const { return framesDrawn_; }
  int PicturesTaken() const { return schedule_.Taken(); }

  /// Writes the --screenshot picture of the last frame drawn (drawing one if none was). Throws
  /// std::runtime_error naming the path when it cannot; does nothing when none was asked for.
  void Finish();

  /// Raised each drawn frame with an ImGui frame open over the 3D picture: UI drawing goes here.
  Event<> OnGui;
  /// Raised before each ImGui frame opens, with its context current: fonts may change here.
  Event<> OnBeforeGui;
  /// Raised inside the developer overlay's window, for subsystems to add their lines.
  Event<> OnDeveloperOverlay;
  /// Raised each drawn frame while the developer view (F2) is on, with an ImGui frame open, for
  /// subsystems to draw over the world (ImGui's background draw list, screen pixels from the top).
  Event<> OnDeveloperView;

  /// Draws one frame now (the engine calls it after the visibility pass).
  void DrawFrame();

 private:
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  /// Ends a held pointer gesture with a release at its last position.
  void EndGesture();
  /// A window without focus stops the game clock (time scale 0) until focus returns.
  void PauseWhileUnfocused(const SDL_Event& event);
  void SyncSize();
  void DrawGui();
  void DrawDeveloperOverlay();
  Vec2 ScreenPoint(int windowX, int windowY) const;

  Engine* engine_ = nullptr;
  RenderOptions options_;
  std::unique_ptr<GraphicsDevice> device_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<ImGuiLayer> gui_;
  std::vector<DrawItem> items_;
  std::vector<CubeBatch> cubeBatches_;
  ScreenshotSchedule schedule_;
  std::optional<int64_t> primaryFinger_;
  bool quitRequested_ = false;
  bool pausedByFocus_ = false;
  float timeScaleBeforePause_ = 1.0f;
  bool overlayVisible_ = false;
  bool developerViewVisible_ = false;
  int framesDrawn_ = 0;
  // Subscriptions to the engine's frame events end with this token.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// The physics bodies of an engine, as the developer overlay shows them.
struct PhysicsBodyCounts {
  /// Simulated bodies awake, and asleep.
  int active = 0;
  int sleeping = 0;
  /// Objects the simulation does not move: colliders without a body, kinematic bodies.
  int fixed = 0;
};
/// The bodies of the engine's physics world; nothing when the engine has none (none is made).
std::optional<PhysicsBodyCounts> CountPhysicsBodies(Engine& engine);

/// The engine's render host, attached to it with `options` (see RenderHost::Attach).
RenderHost& AttachRenderer(Engine& engine, const RenderOptions& options);
/// The engine's render host (one without graphics when none was attached).
RenderHost& RenderHostOf(Engine& engine);
/// RenderHost::Finish of the engine's render host.
void FinishRendering(Engine& engine);

}  // namespace crumble::host
