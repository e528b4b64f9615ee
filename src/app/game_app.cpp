#include "app/game_app.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/input_replay.h"
#include "app/pilot.h"
#include "app/play_levels.h"
#include "app/run_log.h"
#include "flow/gameplay_controller.h"
#include "flow/run_report.h"
#include "host/audio/audio.h"
#include "host/content_error.h"
#include "host/content_folder.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/preferences.h"
#include "host/render/graphics_device.h"
#include "host/render/render_host.h"
#include "host/render/render_options.h"
#include "host/scene.h"
#include "host/scene_manager.h"
#include "host/ui/device_screen.h"
#include "hud/ui_pilot.h"

namespace crumble::app {

namespace fs = std::filesystem;

namespace {

constexpr int UsageError = 2;

struct CommandLine {
  bool headless = false;
  int frames = -1;
  uint64_t seed = 1;
  std::string dataDir;
  std::string content;
  bool autoplay = false;
  std::string level;
  std::string report;
  std::string recordInput;
  std::string replayInput;
  std::string safeArea;
  int playLevels = 0;
  std::string reportDir;
};

/// How the "level started" report names a level started by name: its number in the levels' order
/// (1 for the first), as a level started from the menu is named, or for a scene outside that list
/// its scene name.
std::string StartedLevelName(const GameplayController& controller, const std::string& name) {
  for (size_t i = 0; i < controller.Levels.size(); ++i)
    if (controller.Levels[i] && controller.Levels[i]->SceneName == name) return std::to_string(i + 1);
  return name;
}

/// Starts a scene of the build list at once: through the gameplay controller when the first scene
/// has one (so the level is played as from the menu, without moving the stored progress on),
/// otherwise as a plain scene load.
void StartLevel(host::Engine& engine, const std::string& name) {
  if (!engine.Scenes().BuildIndexOf(name))
    throw host::ContentError("build.json", "/scenes", "no scene named \"" + name + "\" in the build list");
  if (auto* controller = engine.FindObjectOfType<GameplayController>()) {
    controller->CurrentAction =
        controller->StartRoutine(controller->LoadLevel(name, StartedLevelName(*controller, name)));
    return;
  }
  engine.Scenes().LoadSceneAsync(name);
}

/// Headless runs advance by exactly 1/60 s per frame as fast as the machine allows; a window paces
/// its frames to the target frame rate and passes their real durations.
/// A replay gives every frame it recorded the duration it had.
/// Ends early when `done` says so after a frame (a play run that has played its levels).
void RunFrames(host::Engine& engine, host::RenderHost& renderHost, const CommandLine& options,
               const InputReplay* replay, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  for (int frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    std::optional<float> recorded = replay ? replay->FrameDuration(engine.GetInput().Frame()) : std::nullopt;
    if (recorded && options.headless) {
      engine.RunFrame(*recorded);
    } else if (recorded) {
      auto start = Clock::now();
      engine.RunFrame(*recorded);
      std::this_thread::sleep_until(start + std::chrono::duration<double>(*recorded));
    } else if (options.headless) {
      engine.RunFrame(host::Clock::HeadlessFrameDuration);
    } else {
      auto now = Clock::now();
      float seconds = std::chrono::duration<float>(now - last).count();
      last = now;
      engine.RunFrame(frame == 0 ? 0.0f : seconds);
      int fps = engine.GetClock().TargetFrameRate();
      if (fps > 0) std::this_thread::sleep_until(now + std::chrono::duration<double>(1.0 / fps));
    }
    if (renderHost.QuitRequested() || (done && done())) break;
  }
}

/// --help and --version print and succeed; a usage error prints one "crumble:" line and a hint
/// and exits 2, as command-line tools do.
int UsageExit(CLI::App& cli, const CLI::ParseError& e) {
  if (e.get_exit_code() == int(CLI::ExitCodes::Success)) return cli.exit(e);
  std::fprintf(stderr, "crumble: %s\nRun with --help for the options.\n", e.what());
  return UsageError;
}

}  // namespace

int RunGame(int argc, char** argv) {
  CommandLine options;
  CLI::App cli{"Crumble: break voxel structures, gather the pieces, grow and outlast everyone."};
  cli.set_version_flag("--version", std::string("crumble ") + host::GameVersion());
  cli.add_flag("--headless", options.headless, "Run without a window");
  cli.add_option("--frames", options.frames, "Stop after this many frames")
      ->check([](const std::string& text) -> std::string {
        return text.empty() || text[0] == '-' ? "a frame count is 0 or more, found " + text : std::string();
      });
  // CLI11 would wrap "-1" around to the largest seed: refuse a sign before the conversion.
  cli.add_option("--seed", options.seed, "Seed of the random numbers (a run with a seed is reproducible)")
      ->transform([](std::string text) {
        uint64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
          throw CLI::ValidationError("a seed is a whole number 0.." + std::to_string(UINT64_MAX) + ", found \"" + text +
                                     "\"");
        return text;
      });
  cli.add_option("--data-dir", options.dataDir, "Folder for preferences and analytics")
      ->check([](const std::string& path) -> std::string {
        std::error_code ec;
        if (fs::exists(path, ec) && !fs::is_directory(path, ec)) return "\"" + path + "\" exists and is not a folder";
        return {};
      });
  cli.add_option("--content", options.content, "Folder of the game's content");
  cli.add_flag("--autoplay", options.autoplay,
               "Press the screens' buttons (play, continue) and let the pilot steer the player, as a player "
               "would (headless runs always do)");
  cli.add_option("--safe-area", options.safeArea,
                 "Emulate a device's safe area X,Y,W,H in pixels from the bottom-left (a notch, rounded corners)");
  cli.add_option("--level", options.level, "Start this scene of the build list right after start-up");
  cli.add_option("--report", options.report, "When the run ends, write a JSON summary of the level to this file");
  cli.add_option("--record-input", options.recordInput,
                 "Write every frame's pointer and key input to this file (JSON lines)");
  cli.add_option("--replay-input", options.replayInput,
                 "Play the input recorded in this file instead of the window's or the pilot's")
      ->excludes(cli.get_option("--record-input"));
  auto* playLevels =
      cli.add_option("--play-levels", options.playLevels,
                     "Play this many levels in a row from the menu, the pilot steering the player, in the levels' "
                     "order (wrapping round), and write a report of each to --report-dir")
          ->check(CLI::Range(1, INT_MAX))
          ->excludes(cli.get_option("--level"));
  auto* reportDir =
      cli.add_option("--report-dir", options.reportDir, "Folder for the reports of --play-levels (made when missing)");
  playLevels->needs(reportDir);
  reportDir->needs(playLevels);
  host::RenderOptions renderOptions;
  host::AddRenderOptions(cli, renderOptions);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageExit(cli, e);
  }
  if (options.playLevels > 0) {
    try {
      PlayLevelsRun::PrepareReportDir(options.reportDir);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "crumble: %s\n", e.what());
      return UsageError;
    }
  }
  if (!options.headless && !host::WindowSystemAvailable()) {
    std::fprintf(stderr, "crumble: no display; running headless\n");
    options.headless = true;
  }

  try {
    host::EngineOptions engineOptions;
    engineOptions.contentRoot = options.content.empty() ? host::DefaultContentFolder() : fs::path(options.content);
    // A play run keeps the progress it makes in memory unless it is given a data folder: playing
    // ten levels by itself must not move a player's own game on.
    if (!options.dataDir.empty())
      engineOptions.dataDir = options.dataDir;
    else if (options.playLevels == 0)
      engineOptions.dataDir = host::Preferences::DefaultFolder();
    engineOptions.seed = options.seed;
    engineOptions.screenWidth = renderOptions.width;
    engineOptions.screenHeight = renderOptions.height;
    renderOptions.headless = options.headless;
    // A bad recording ends the run before anything starts.
    std::unique_ptr<InputReplay> replay =
        options.replayInput.empty() ? nullptr : InputReplay::Load(options.replayInput);
    std::optional<host::ui::Rect> safeArea;
    if (!options.safeArea.empty()) {
      std::string error;
      safeArea = host::ui::DeviceScreen::ParseSafeArea(options.safeArea, error);
      if (!safeArea) {
        std::fprintf(stderr, "crumble: --safe-area %s: %s\n", options.safeArea.c_str(), error.c_str());
        return 2;
      }
    }
    host::Engine engine(engineOptions);
    if (safeArea) host::ui::DeviceScreen::EmulateSafeArea(engine, safeArea);
    host::RenderHost& renderHost = host::AttachRenderer(engine, renderOptions);
    if (options.headless && renderHost.HasGraphics())
      std::printf("crumble: drawing with %s\n", renderHost.Device()->Description().c_str());
    if (options.headless) AttachRunLog(engine);
    // A window plays sound where the machine has an audio device; headless runs stay silent.
    if (!options.headless) host::AudioOf(engine).Open(engine);
    // A headless run has nobody to press the buttons: the pilot does, through the UI's input path.
    // A replay brings its own presses.
    bool autoplay = options.autoplay || options.headless || options.playLevels > 0;
    if (autoplay && !replay) {
      UiPilot& pilot = UiPilot::Attach(engine);
      // A run started in one level (--level) is about that level: its results stay on screen.
      pilot.PressContinue = options.level.empty();
      if (options.headless)
        pilot.OnPressed.Subscribe([&engine](const std::string& button) {
          std::printf("crumble: frame %d, %.2f s: pressed \"%s\"\n", engine.GetClock().FrameCount(),
                      double(engine.GetClock().Time()), button.c_str());
        });
    }
    engine.Startup();
    std::unique_ptr<InputRecorder> recorder;
    if (!options.recordInput.empty()) recorder = std::make_unique<InputRecorder>(engine, options.recordInput);
    std::unique_ptr<Pilot> pilot;
    if (replay)
      replay->Attach(engine);
    else if (autoplay)
      pilot = std::make_unique<Pilot>(engine, options.seed);
    std::unique_ptr<PlayLevelsRun> plays;
    if (options.playLevels > 0) plays = std::make_unique<PlayLevelsRun>(engine, options.playLevels, options.reportDir);
    if (!options.level.empty()) StartLevel(engine, options.level);
    RunFrames(engine, renderHost, options, replay.get(), [&plays] { return plays && plays->Done(); });
    if (recorder) recorder->Finish();
    host::FinishRendering(engine);
    if (!options.report.empty()) WriteRunReport(engine, options.report);
    if (options.headless) PrintLevelSummary(engine);
    std::printf("crumble: ran %d frames, %.2f s of game time\n", engine.GetClock().FrameCount(),
                double(engine.GetClock().Time()));
    if (plays) {
      plays->WriteSummary();
      if (!plays->Done()) {
        std::fprintf(stderr, "crumble: the run ended after %d of %d levels (%s)\n", plays->Played(), plays->Asked(),
                     renderHost.QuitRequested() ? "the window was closed" : "--frames ran out");
        return 1;
      }
    }
  } catch (const host::ContentError& e) {
    std::fprintf(stderr, "crumble: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crumble: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace crumble::app
