/*
 * Connects an engine's frame to a GL device. At the start of a frame the SDL queue is drained into
 * the engine's input; at render time the active mesh renderers and particle systems become draw
 * items and cube batches for the renderer, ImGui is drawn over the picture, and the result is
 * saved or shown. The picture is composed in the renderer's own target, so it can be read back
 * with or without a window. Attach comes first, because the event and drawing code relies on the
 * engine, device and renderer it sets.
 */
#include "host/render/render_host.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "host/camera.h"
#include "host/engine.h"
#include "host/fx/particle_system.h"
#include "host/mesh_renderer.h"
#include "host/physics/physics_scene.h"
#include "host/render/graphics_device.h"
#include "host/render/graphics_error.h"
#include "host/render/imgui_layer.h"
#include "host/transform.h"

namespace crumble::host {
namespace {

// Lower-cases SDL's name for a key, so SDLK_SPACE ("Space") gives "space". Presses and releases
// both go through here and so agree on the string. The lambda takes unsigned char because
// std::tolower is undefined for negative values, which bytes of a non-ASCII key name could
// otherwise be.
std::string KeyName(SDL_Keycode key) {
  std::string name = SDL_GetKeyName(key);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name;
}

CameraView ViewOf(const Camera& camera) {
  CameraView view;
  view.worldToView = camera.ViewMatrix();
  view.projection = camera.ProjectionMatrix();
  view.position = camera.GetTransform().Position();
  return view;
}

}  // namespace

RenderHost::RenderHost() = default;

// The renderer's GL objects go before the context that holds them.
RenderHost::~RenderHost() {
  // The ImGui layer was built from *device_, so it goes first, while the device and renderer still
  // exist.
  gui_.reset();
  renderer_.reset();
  device_.reset();
}

void RenderHost::Attach(Engine& engine, const RenderOptions& options) {
  if (engine_ != nullptr) throw GraphicsError("RenderHost::Attach: the render host is already attached");
  engine_ = &engine;
  options_ = options;
  if (options.screenshotEverySeconds > 0.0)
    schedule_ = ScreenshotSchedule(options.screenshotEverySeconds, options.screenshotFolder);
  // A run without graphics stops here with no subscriptions, so the engine never calls PumpEvents
  // or DrawFrame, which need a device.
  if (!options.NeedsGraphics()) return;

  GraphicsDeviceOptions deviceOptions;
  deviceOptions.width = options.width;
  deviceOptions.height = options.height;
  deviceOptions.fullscreen = options.fullscreen;
  deviceOptions.vsync = options.vsync;
  deviceOptions.offscreen = options.offscreen;
  device_ = std::make_unique<GraphicsDevice>(deviceOptions);
  // The dialect follows the API the device reports after opening, so the shaders match the context
  // they are compiled in.
  ShaderDialect dialect =
      device_->Api() == GraphicsApi::OpenGlEs30 ? ShaderDialect::GlslEs300 : ShaderDialect::Glsl330Core;
  // Sized from the drawable, not from the options: on a high-density display a 540 x 960 window
  // can have a drawable of 1080 x 1920 pixels.
  renderer_ = std::make_unique<Renderer>(dialect, device_->DrawableWidth(), device_->DrawableHeight());
  engine.SetScreenSize(renderer_->Width(), renderer_->Height());

  // The lambdas capture a bare `this`; the weak token ties them to the host's lifetime.
  std::weak_ptr<const void> lifetime = alive_;
  engine.OnFrameBegin.Subscribe(lifetime, [this] { PumpEvents(); });
  engine.OnRender.Subscribe(lifetime, [this] { DrawFrame(); });
}

void RenderHost::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

// With a 540 x 960 window and a 1080 x 1920 drawable both factors are 2, so the window point (100,
// 60) becomes (200, 1800): y is flipped in window units first and scaled afterwards. The max(1,
// ...) keeps a window of zero size from dividing by zero.
Vec2 RenderHost::ScreenPoint(int windowX, int windowY) const {
  // Window points to drawable pixels, origin at the bottom-left.
  int windowWidth = 1, windowHeight = 1;
  SDL_GetWindowSize(device_->Window(), &windowWidth, &windowHeight);
  float sx = float(device_->DrawableWidth()) / float(std::max(1, windowWidth));
  float sy = float(device_->DrawableHeight()) / float(std::max(1, windowHeight));
  return Vec2(float(windowX) * sx, float(windowHeight - windowY) * sy);
}

void RenderHost::PauseWhileUnfocused(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return;
  Clock& clock = engine_->GetClock();
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !pausedByFocus_) {
    pausedByFocus_ = true;
    timeScaleBeforePause_ = clock.TimeScale();
    clock.SetTimeScale(0.0f);
  } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && pausedByFocus_) {
    pausedByFocus_ = false;
    clock.SetTimeScale(timeScaleBeforePause_);
  }
}

// ImGui sees each event before the game does. `taken` then holds back presses and moves but not
// releases; until the first UI frame has made gui_, it is false.
void RenderHost::HandleEvent(const SDL_Event& event) {
  PauseWhileUnfocused(event);
  bool taken = gui_ && gui_->ProcessEvent(event);
  Input& input = engine_->GetInput();
  switch (event.type) {
    case SDL_QUIT: quitRequested_ = true; break;
    case SDL_KEYDOWN:
      // Auto-repeat is dropped, so a held key counts as one press.
      if (event.key.repeat != 0) break;
      // F1 and F2 are tested before `taken`, so they work even while a UI field has the keyboard.
      if (event.key.keysym.sym == SDLK_F1) {
        overlayVisible_ = !overlayVisible_;
        break;
      }
      if (event.key.keysym.sym == SDLK_F2) {
        developerViewVisible_ = !developerViewVisible_;
        break;
      }
      if (!taken) input.PressKey(KeyName(event.key.keysym.sym));
      break;
    // Releases always reach the game, so nothing stays held after the pointer crossed the overlay.
    case SDL_KEYUP: input.ReleaseKey(KeyName(event.key.keysym.sym)); break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events; SDL's mouse copies of them are skipped.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || taken) break;
      input.PressPointer(ScreenPoint(event.button.x, event.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      input.ReleasePointer(ScreenPoint(event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || taken) break;
      input.MovePointer(ScreenPoint(event.motion.x, event.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The first finger down is the pointer until it lifts; other fingers are ignored.
      Vec2 at(event.tfinger.x * float(renderer_->Width()), (1.0f - event.tfinger.y) * float(renderer_->Height()));
      // SDL gives finger positions as 0..1 from the top left, so (0.25, 0.25) on 1080 x 1920 is
      // (270, 1440) here. A finger that lands on the UI does not become the primary one, which
      // leaves the place free for a later finger. Once a finger is primary, its moves and lift are
      // passed on even over the UI.
      int64_t finger = int64_t(event.tfinger.fingerId);
      if (event.type == SDL_FINGERDOWN && !primaryFinger_ && !taken) {
        primaryFinger_ = finger;
        input.PressPointer(at);
      } else if (primaryFinger_ && *primaryFinger_ == finger) {
        if (event.type == SDL_FINGERMOTION) input.MovePointer(at);
        if (event.type == SDL_FINGERUP) {
          input.ReleasePointer(at);
          primaryFinger_.reset();
        }
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_HIDDEN ||
          event.window.event == SDL_WINDOWEVENT_MINIMIZED)
        EndGesture();
      break;
    case SDL_APP_WILLENTERBACKGROUND: EndGesture(); break;
    default: break;
  }
}

void RenderHost::EndGesture() {
  // The release that will never come (focus gone, finger cancelled) is made now, where the pointer
  // last was, so that no drag keeps steering.
  engine_->GetInput().CancelPointer();
  // Later motion or lift events of the old finger no longer match, so it cannot move the pointer
  // again without a new touch.
  primaryFinger_.reset();
}

// Compares sizes every frame instead of relying on resize events. Renderer and engine change
// together, so input points, which are in drawable pixels, stay in step with the picture. While
// minimised the last size is kept.
void RenderHost::SyncSize() {
  int width = device_->DrawableWidth(), height = device_->DrawableHeight();
  if (width <= 0 || height <= 0) return;  // minimised
  if (width == renderer_->Width() && height == renderer_->Height()) return;
  renderer_->SetSize(width, height);
  engine_->SetScreenSize(width, height);
}

void RenderHost::DrawFrame() {
  // This method is public, so it can also be called on a host without graphics.
  if (!renderer_) return;
  SyncSize();
  Camera* camera = Camera::Main();
  if (camera == nullptr) {
    renderer_->Clear();
  } else {
    // Overwritten from the camera on each frame that has one, so a sky colour set directly in the
    // renderer's settings does not last.
    renderer_->Settings().skyColor = camera->BackgroundColor;
    items_.clear();
    for (MeshRenderer* r : engine_->Renderers()) {
      // Checked before Filter() is dereferenced below.
      if (!r->IsActiveAndEnabled() || !r->HasSomethingToDraw()) continue;
      DrawItem& item = items_.emplace_back();
      item.mesh = r->Filter()->SharedMesh;
      item.localToWorld = r->GetTransform().LocalToWorldMatrix();
      item.materialColor = r->MaterialColor;
      item.vertexColors = r->UseVertexColors;
      item.voxelTexture = r->UseVoxelTexture;
      item.castShadows = r->CastShadows;
      // The same box the visibility pass tested, so that what is culled and what is seen agree.
      item.worldBounds = r->WorldBounds();
    }
    cubeBatches_.clear();
    if (ParticleSystems* systems = engine_->FindService<ParticleSystems>())
      for (ParticleSystem* system : systems->All())
        if (system->IsActiveAndEnabled()) cubeBatches_.push_back({system->BuildDrawData()});
    renderer_->Render(ViewOf(*camera), items_, cubeBatches_);
    // The frame's items hold the meshes only while it is drawn.
    items_.clear();
  }
  DrawGui();
  ++framesDrawn_;
  // Unscaled time keeps the schedule running while lost focus holds the time scale at 0. The
  // picture is read after DrawGui, so it includes the UI.
  if (schedule_.Due(double(engine_->GetClock().UnscaledTime())))
    WritePng(schedule_.LatestPath(), renderer_->ReadPixels());
  if (!device_->Offscreen()) {
    renderer_->PresentTo(device_->DrawableWidth(), device_->DrawableHeight());
    device_->Present();
  }
}

void RenderHost::DrawGui() {
  if (!OnGui.HasListeners() && !overlayVisible_ && !developerViewVisible_) return;
  // Made on first use: a run that draws no UI never starts ImGui.
  if (!gui_) gui_ = std::make_unique<ImGuiLayer>(*device_);
  // Render and Clear leave framebuffer 0 bound, so the target is bound again for the UI to land in
  // the picture.
  renderer_->BindTarget();
  OnBeforeGui.Raise();
  gui_->BeginFrame(renderer_->Width(), renderer_->Height(), engine_->GetClock().UnscaledDeltaTime());
  OnGui.Raise();
  if (developerViewVisible_) OnDeveloperView.Raise();
  if (overlayVisible_) DrawDeveloperOverlay();
  gui_->EndFrame();
}

void RenderHost::DrawDeveloperOverlay() {
  const Clock& clock = engine_->GetClock();
  // Render or Clear has already run this frame, so these numbers belong to the picture under the
  // overlay.
  const FrameStats& stats = renderer_->LastFrameStats();
  ImGui::SetNextWindowPos(ImVec2(8.0f, 8.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.75f);
  if (ImGui::Begin("Developer (F1)", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    float frameMs = clock.UnscaledDeltaTime() * 1000.0f;
    ImGui::Text("frame %d: %.2f ms (%.0f fps)", clock.FrameCount(), double(frameMs),
                frameMs > 0.0f ? 1000.0 / double(frameMs) : 0.0);
    for (const Engine::PhaseTiming& phase : engine_->LastPhaseTimings())
      ImGui::Text("  %-24s %7.3f ms", phase.name, phase.milliseconds);
    ImGui::Separator();
    ImGui::Text("draw calls %d, triangles %llu", stats.drawCalls, static_cast<unsigned long long>(stats.triangles));
    ImGui::Text("mesh uploads %d (%.1f KiB, %d buffers made anew)", stats.meshUploads,
                double(stats.uploadedBytes) / 1024.0, stats.bufferReallocations);
    ImGui::Text("culled %d, refused %d, device meshes %zu", stats.culledItems, stats.refusedItems,
                renderer_->CachedMeshCount());
    if (std::optional<PhysicsBodyCounts> bodies = CountPhysicsBodies(*engine_))
      ImGui::Text("physics bodies %d active, %d sleeping, %d fixed", bodies->active, bodies->sleeping, bodies->fixed);
    OnDeveloperOverlay.Raise();
  }
  // ImGui requires End after every Begin, even when Begin returned false for a collapsed window.
  ImGui::End();
}

// The renderer's target keeps its contents after presenting, so the last frame can still be read
// here.
void RenderHost::Finish() {
  if (options_.screenshotPath.empty() || !renderer_) return;
  if (framesDrawn_ == 0) DrawFrame();
  WritePng(options_.screenshotPath, renderer_->ReadPixels());
}

std::optional<PhysicsBodyCounts> CountPhysicsBodies(Engine& engine) {
  // Find, not Of: looking must not give a game without physics a physics world.
  PhysicsScene* scene = PhysicsScene::Find(engine);
  if (scene == nullptr) return std::nullopt;
  const PhysicsWorld& world = scene->World();
  // Sleeping bodies are part of the simulated count: 10 simulated with 3 asleep gives 7 active.
  int sleeping = world.SleepingCount();
  return PhysicsBodyCounts{world.SimulatedCount() - sleeping, sleeping, world.FixedCount()};
}

RenderHost& AttachRenderer(Engine& engine, const RenderOptions& options) {
  RenderHost& host = engine.Service<RenderHost>();
  host.Attach(engine, options);
  return host;
}

RenderHost& RenderHostOf(Engine& engine) { return engine.Service<RenderHost>(); }

void FinishRendering(Engine& engine) {
  // FindService rather than Service, so finishing a run that has no render host does not make one.
  if (RenderHost* host = engine.FindService<RenderHost>()) host->Finish();
}

}  // namespace crumble::host
