// The engine's render host: no GL for a headless run without pictures, the scene's renderers drawn
// from the main camera into the pictures the command line asked for, window events fed to the
// engine's input, the UI and the developer overlay drawn over the frame.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <imgui.h>
#include <link.h>
#include <stb_image.h>
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "host/camera.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "host/physics/box_collider.h"
#include "host/physics/physics_scene.h"
#include "host/physics/rigid_body.h"
#include "host/render/primitive_meshes.h"
#include "host/render/render_host.h"
#include "render_test_support.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

// Whether any GL library (the GL, EGL or GLES dispatchers, a Mesa driver) is in the process.
bool GraphicsLibraryLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        for (const char* mark : {"libGL", "libEGL", "libGLES", "/dri/", "gallium"})
          if (std::strstr(name, mark) != nullptr) *static_cast<bool*>(data) = true;
        return 0;
      },
      &found);
  return found;
}

// A red cube at the origin seen by a main camera from (0, 2, -5).
struct CubeScene {
  explicit CubeScene(Engine& engine) {
    SceneObject* cameraObject = engine.CreateObject("camera");
    Vec3 eye(0.0f, 2.0f, -5.0f);
    cameraObject->GetTransform().SetPositionAndRotation(eye, glm::quatLookAtLH(glm::normalize(-eye), Vec3(0, 1, 0)));
    camera = cameraObject->AddComponent<Camera>();
    SceneObject* cube = engine.CreateObject("cube");
    cube->GetTransform().SetPosition(Vec3(0.0f, 0.5f, 0.0f));
    cube->AddComponent<MeshFilter>()->SharedMesh = CreateCubeMesh(1.5f);
    renderer = cube->AddComponent<MeshRenderer>();
    renderer->MaterialColor = Rgba(1.0f, 0.1f, 0.1f, 1.0f);
    renderer->UseVoxelTexture = false;
  }
  Camera* camera;
  MeshRenderer* renderer;
};

RenderOptions PictureOptions(const std::filesystem::path& screenshot) {
  RenderOptions options;
  options.headless = true;
  options.width = 128;
  options.height = 192;
  options.screenshotPath = screenshot;
  return options;
}

bool Reddish(const unsigned char* p) { return p[0] > 2 * p[1] && p[0] > 2 * p[2]; }

TEST(RenderHostHeadless, ARunWithoutPicturesLoadsNoGraphicsLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process, so that no other test's context is already loaded.
  EXPECT_EXIT(
      {
        if (GraphicsLibraryLoaded()) std::_Exit(2);
        {
          Engine engine;
          CubeScene scene(engine);
          RenderOptions options;
          options.headless = true;
          RenderHost& host = AttachRenderer(engine, options);
          for (int i = 0; i < 5; ++i) engine.RunFrame();
          FinishRendering(engine);
          if (host.HasGraphics() || host.FramesDrawn() != 0) std::_Exit(3);
          // Visibility still runs without GL.
          if (!scene.renderer->IsVisible()) std::_Exit(4);
        }
        if (GraphicsLibraryLoaded()) std::_Exit(5);
        // The same run asking for a picture does load them: the check above can see them.
        testing::TempFolder folder;
        Engine engine;
        CubeScene scene(engine);
        AttachRenderer(engine, PictureOptions(folder.Path() / "shot.png"));
        engine.RunFrame();
        std::_Exit(GraphicsLibraryLoaded() ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RenderHostPictures, TheLastFramesPictureShowsTheScene) {
  testing::TempFolder folder;
  Engine engine;
  CubeScene scene(engine);
  auto path = folder.Path() / "pictures" / "shot.png";
  RenderHost& host = AttachRenderer(engine, PictureOptions(path));
  ASSERT_TRUE(host.HasGraphics());
  EXPECT_EQ(engine.ScreenWidth(), 128);
  EXPECT_EQ(engine.ScreenHeight(), 192);
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  EXPECT_FALSE(std::filesystem::exists(path)) << "the picture is of the last frame, written at the end";
  FinishRendering(engine);
  EXPECT_EQ(host.FramesDrawn(), 3);
  EXPECT_EQ(host.GetRenderer()->LastFrameStats().refusedItems, 0);

  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 192);
  // The cube sits in the middle of the main camera's view, in its material colour; the camera's
  // background colour is the sky.
  EXPECT_TRUE(Reddish(pixels + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4));
  Rgba sky = scene.camera->BackgroundColor;
  EXPECT_NEAR(pixels[0], sky.r * 255.0f, 2.0f);
  EXPECT_NEAR(pixels[2], sky.b * 255.0f, 2.0f);
  stbi_image_free(pixels);
}

// The game itself, as someone without a display tries it: the picture after 120 frames is of the
// first level, structures and bodies in many colours over the ground.
TEST(RenderHostPictures, TheGamesHeadlessPictureShowsTheFirstLevel) {
  testing::TempFolder folder;
  auto shot = folder.Path() / "shot.png";
  // The menu shows, the pilot presses play and the level is uncovered by frame 170.
  std::string command = std::string(CRUMBLE_GAME_BINARY) + " --headless --frames 200 --width 320 --height 180" +
                        " --screenshot " + shot.string() + " --data-dir " + (folder.Path() / "data").string() +
                        " --content " + CRUMBLE_CONTENT_DIR + " > " + (folder.Path() / "log.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << folder.Read("log.txt");
  EXPECT_NE(folder.Read("log.txt").find("scene \"level1\" loaded"), std::string::npos) << folder.Read("log.txt");
  int w = 0, h = 0;
  int colours = render_test::DistinctColoursOfPng(shot.string(), w, h);
  ASSERT_GE(colours, 0) << "no readable picture";
  ASSERT_EQ(w * h, 320 * 180);
  EXPECT_GT(colours, 40) << "a flat or nearly empty picture";
}

TEST(RenderHostPictures, PeriodicPicturesAreNumberedIntoTheirFolder) {
  testing::TempFolder folder;
  Engine engine;
  CubeScene scene(engine);
  RenderOptions options = PictureOptions({});
  options.screenshotEverySeconds = 0.05;
  options.screenshotFolder = folder.Path() / "every";
  RenderHost& host = AttachRenderer(engine, options);
  // 12 frames of 1/60 s last 0.2 s: pictures at 0.05, 0.10, 0.15 and maybe 0.20.
  for (int i = 0; i < 12; ++i) engine.RunFrame();
  EXPECT_GE(host.PicturesTaken(), 3);
  EXPECT_LE(host.PicturesTaken(), 4);
  for (int i = 1; i <= host.PicturesTaken(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "shot_%04d.png", i);
    EXPECT_TRUE(std::filesystem::exists(options.screenshotFolder / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(options.screenshotFolder / "shot_0005.png"));
}

TEST(RenderHostWindow, WindowEventsReachTheEnginesInput) {
  testing::TempFolder folder;
  Engine engine;
  CubeScene scene(engine);
  RenderOptions options = PictureOptions(folder.Path() / "shot.png");
  // Offscreen even on a desktop, so that the real mouse does not move the pointer meanwhile.
  options.offscreen = true;
  RenderHost& host = AttachRenderer(engine, options);
  auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); };

  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 10;
  down.button.y = 20;
  push(down);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  push(key);
  engine.RunFrame();
  EXPECT_TRUE(engine.GetInput().PointerIsHeld());
  // Screen pixels count from the bottom-left corner.
  EXPECT_EQ(engine.GetInput().PointerPosition(), Vec2(10.0f, 192.0f - 20.0f));
  EXPECT_TRUE(engine.GetInput().KeyIsHeld("space"));

  SDL_Event f1{};
  f1.type = SDL_KEYDOWN;
  f1.key.keysym.sym = SDLK_F1;
  push(f1);
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  push(up);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  engine.RunFrame();
  EXPECT_FALSE(engine.GetInput().PointerIsHeld());
  EXPECT_TRUE(host.OverlayVisible());
  EXPECT_FALSE(engine.GetInput().KeyIsHeld("f1")) << "F1 belongs to the overlay";
  EXPECT_TRUE(host.QuitRequested());
}

TEST(RenderHostWindow, TheUiAndTheOverlayAreDrawnOverTheFrame) {
  testing::TempFolder folder;
  Engine engine;
  CubeScene scene(engine);
  RenderHost& host = AttachRenderer(engine, PictureOptions(folder.Path() / "shot.png"));
  engine.RunFrame();
  Image plain = host.GetRenderer()->ReadPixels();

  // A UI element in the bottom-right corner (ImGui's y grows downwards).
  host.OnGui.Subscribe([] {
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(100, 170), ImVec2(120, 185), IM_COL32(0, 0, 255, 255));
  });
  int overlayLines = 0;
  host.OnDeveloperOverlay.Subscribe([&] { ++overlayLines; });
  host.SetOverlayVisible(true);
  // A window that sizes itself to its content is measured in its first frame and shown from the
  // second.
  engine.RunFrame();
  engine.RunFrame();
  Image drawn = host.GetRenderer()->ReadPixels();
  EXPECT_EQ(drawn.At(110, 177), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(overlayLines, 2);
  // The overlay's window sits at the top-left.
  int changed = 0;
  for (int y = 8; y < 40; ++y)
    for (int x = 8; x < 60; ++x) changed += drawn.At(x, y) == plain.At(x, y) ? 0 : 1;
  EXPECT_GT(changed, 100);
}

SceneObject* AddBox(Engine& engine, Vec3 position, Vec3 size, bool body, bool kinematic = false) {
  SceneObject* o = engine.CreateObject("box");
  o->GetTransform().SetPosition(position);
  o->AddComponent<BoxCollider>()->SetSize(size);
  if (body) o->AddComponent<RigidBody>()->SetIsKinematic(kinematic);
  return o;
}

TEST(RenderHostOverlay, PhysicsBodiesAreCountedAwakeAndAsleepOnlyWhereThereIsPhysics) {
  Engine engine;
  CubeScene scene(engine);
  engine.RunFrame();
  EXPECT_FALSE(CountPhysicsBodies(engine).has_value());
  EXPECT_EQ(PhysicsScene::Find(engine), nullptr) << "counting made a physics world";

  AddBox(engine, {0, -0.5f, 0}, {10, 1, 10}, false);
  AddBox(engine, {3, 0.5f, 0}, Vec3(1), true, true);
  AddBox(engine, {0, 1, 0}, Vec3(0.2f), true);
  AddBox(engine, {1, 2, 0}, Vec3(0.2f), true);
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  std::optional<PhysicsBodyCounts> falling = CountPhysicsBodies(engine);
  ASSERT_TRUE(falling.has_value());
  EXPECT_EQ(falling->active, 2);
  EXPECT_EQ(falling->sleeping, 0);
  EXPECT_EQ(falling->fixed, 2) << "the ground and the kinematic body";
  // Resting for longer than the sleep delay, they sleep.
  for (int i = 0; i < 300; ++i) engine.RunFrame();
  std::optional<PhysicsBodyCounts> resting = CountPhysicsBodies(engine);
  EXPECT_EQ(resting->active, 0);
  EXPECT_EQ(resting->sleeping, 2);
}

TEST(RenderHostOverlay, TheOverlayHasALineForPhysicsWhenTheEngineHasPhysics) {
  // How far down the overlay window reaches: the last row of its left edge that it changed.
  auto overlayBottom = [](bool physics) {
    testing::TempFolder folder;
    Engine engine;
    CubeScene scene(engine);
    if (physics) AddBox(engine, {0, 3, 0}, Vec3(0.2f), true);
    RenderOptions options = PictureOptions(folder.Path() / "shot.png");
    options.width = options.height = 480;
    RenderHost& host = AttachRenderer(engine, options);
    engine.RunFrame();
    Image plain = host.GetRenderer()->ReadPixels();
    host.SetOverlayVisible(true);
    engine.RunFrame();
    engine.RunFrame();
    Image drawn = host.GetRenderer()->ReadPixels();
    int bottom = 0;
    for (int y = 0; y < drawn.height; ++y)
      if (!(drawn.At(12, y) == plain.At(12, y))) bottom = y;
    return bottom;
  };
  int without = overlayBottom(false);
  int with = overlayBottom(true);
  EXPECT_GT(without, 100) << "the overlay shows";
  EXPECT_GT(with, without + 8) << "one line more";
  EXPECT_LT(with, without + 40) << "one line more";
}

TEST(RenderHostOptions, TheCommandLineFillsTheOptions) {
  struct Case {
    std::vector<std::string> arguments;
    bool valid;
  };
  const Case cases[] = {
      {{"--screenshot", "a/b.png", "--width", "320", "--height", "200", "--fullscreen", "--vsync"}, true},
      {{"--screenshot-every", "0.5", "shots"}, true},
      {{"--screenshot-every", "0", "shots"}, false},
      {{"--screenshot-every", "-1", "shots"}, false},
      {{"--screenshot-every", "0.5"}, false},
      {{"--width", "0"}, false},
      {{"--height", "-4"}, false},
  };
  for (const Case& c : cases) {
    CLI::App cli;
    RenderOptions options;
    AddRenderOptions(cli, options);
    std::vector<std::string> reversed(c.arguments.rbegin(), c.arguments.rend());
    bool parsed = true;
    try {
      cli.parse(reversed);
    } catch (const CLI::ParseError&) {
      parsed = false;
    }
    EXPECT_EQ(parsed, c.valid) << c.arguments.front() << " " << c.arguments.back();
    if (!parsed) continue;
    if (c.arguments.front() == "--screenshot") {
      EXPECT_EQ(options.screenshotPath, "a/b.png");
      EXPECT_EQ(options.width, 320);
      EXPECT_EQ(options.height, 200);
      EXPECT_TRUE(options.fullscreen && options.vsync);
      EXPECT_TRUE(options.WantsPictures());
    } else {
      EXPECT_EQ(options.screenshotEverySeconds, 0.5);
      EXPECT_EQ(options.screenshotFolder, "shots");
    }
    options.headless = true;
    EXPECT_TRUE(options.NeedsGraphics());
  }
  RenderOptions none;
  none.headless = true;
  EXPECT_FALSE(none.NeedsGraphics());
}

TEST(RenderScreenshotSchedule, OnePicturePerIntervalAndNoBurstAfterALongFrame) {
  ScreenshotSchedule schedule(0.5, "out");
  std::vector<double> dueAt;
  for (double t : {0.0, 0.2, 0.49995, 0.6, 0.9, 1.0, 2.7, 2.8, 3.0}) {
    if (schedule.Due(t)) dueAt.push_back(t);
  }
  // 0.49995 is 0.5 within single-precision drift; 2.7 passes 1.5, 2.0 and 2.5 at once.
  EXPECT_EQ(dueAt, (std::vector<double>{0.49995, 1.0, 2.7, 3.0}));
  EXPECT_EQ(schedule.LatestPath(), std::filesystem::path("out") / "shot_0004.png");
  ScreenshotSchedule never;
  EXPECT_FALSE(never.Due(100.0));
}

}  // namespace
}  // namespace crumble::host

namespace crumble::host {
namespace {

// The first finger is the pointer (in drawable pixels, origin bottom-left); a second finger is
// ignored; a window that loses focus mid-drag ends the gesture where the finger last was.
TEST(RenderHostWindow, FingersDriveThePointerAndLosingFocusEndsTheDrag) {
  testing::TempFolder folder;
  Engine engine;
  CubeScene scene(engine);
  RenderOptions options = PictureOptions(folder.Path() / "shot.png");
  options.offscreen = true;
  AttachRenderer(engine, options);
  auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); };
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  };
  float width = float(engine.ScreenWidth()), height = float(engine.ScreenHeight());
  push(finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f));
  push(finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f));
  push(finger(SDL_FINGERMOTION, 1, 0.5f, 0.25f));
  push(finger(SDL_FINGERMOTION, 2, 0.1f, 0.1f));
  engine.RunFrame();
  Input& input = engine.GetInput();
  EXPECT_TRUE(input.PointerIsHeld());
  EXPECT_NEAR(input.PointerPosition().x, 0.5f * width, 1e-3f);
  EXPECT_NEAR(input.PointerPosition().y, 0.75f * height, 1e-3f);

  int releases = 0;
  input.OnEvent.Subscribe([&](const InputEvent& e) { releases += e.kind == InputEvent::Kind::PointerUp; });
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(focus);
  engine.RunFrame();
  EXPECT_FALSE(input.PointerIsHeld());
  EXPECT_EQ(releases, 1);
  EXPECT_NEAR(input.PointerPosition().x, 0.5f * width, 1e-3f) << "released where the finger last was";

  // The next first finger is followed again.
  push(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
  engine.RunFrame();
  EXPECT_TRUE(input.PointerIsHeld());
}

}  // namespace
}  // namespace crumble::host
