// The game as the executable starts it, from the source tree's content, with preferences in memory.
#pragma once

#include <stdexcept>
#include <string>

#include "flow/gameplay_controller.h"
#include "host/engine.h"

namespace crumble::testing {

inline host::EngineOptions GameContentOptions() {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  return options;
}

struct GameRun {
  host::Engine engine{GameContentOptions()};

  GameRun() { engine.Startup(); }

  GameplayController& Controller() {
    auto* controller = engine.FindObjectOfType<GameplayController>();
    if (!controller) throw std::logic_error("the first scene has no gameplay controller");
    return *controller;
  }
  /// Starts a level of the build list as the menu's play button would reach it.
  void PlayLevel(const std::string& name) {
    GameplayController& controller = Controller();
    controller.CurrentAction = controller.StartRoutine(controller.LoadLevel(name));
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }
};

}  // namespace crumble::testing
