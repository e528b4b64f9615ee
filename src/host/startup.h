// Start-up hooks: functions that run once at a fixed phase of the program's start.
//   SubsystemRegistration   before anything is loaded
//   BeforeSceneLoad         before the first scene loads
//   AfterSceneLoad          after the first scene's objects exist (awake), before its first frame
// Register from a static initialiser:
//   static const bool registered = host::RegisterStartupHook(host::StartupPhase::AfterSceneLoad,
//                                                             "App.Setup", &App::Setup);
//
// Hooks register from static initialisers and run on the main thread, from Engine::Startup.
#pragma once

#include <functional>
#include <string>

namespace crumble::host {

enum class StartupPhase { SubsystemRegistration, BeforeSceneLoad, AfterSceneLoad };

bool RegisterStartupHook(StartupPhase phase, std::string name, std::function<void()> hook);
/// Runs the hooks of one phase in registration order.
void RunStartupHooks(StartupPhase phase);

}  // namespace crumble::host
