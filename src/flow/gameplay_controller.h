// The spine of the game: takes the app from start-up to the menu and from the menu into the levels
// in their authored order (then random ones), keeps the index of the next level in the preference
// "CURR_LEVEL", and reports the flow's analytics. It lives in the first scene and survives every
// scene load. Every scene swap first replays BeforeLevelLoadingActions (the UI's cover fade).
// Main thread only; BeforeLevelLoadingActions is shared with the components that add steps to it,
// and the routine LoadLevel returns is the caller's to start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flow/game_level_data.h"
#include "host/component.h"
#include "host/event.h"
#include "host/routine.h"
#include "host/timeline.h"

namespace crumble {

class GameplayController : public host::Component {
 public:
  static constexpr int ExecutionOrder = -2;
  static constexpr const char* CurrentLevelKey = "CURR_LEVEL";

  // Authored settings.
  int MenuIndex = 1;
  std::vector<std::shared_ptr<GameLevelData>> Levels;

  /// Replayed before every scene swap; other components insert their steps into it.
  std::shared_ptr<host::Timeline> BeforeLevelLoadingActions;
  host::Event<> OnMenuLoaded;
  host::Event<> OnLevelLoaded;
  /// The running load routine, or an empty handle. A handle whose routine has ended or was stopped
  /// (a failed load) counts as no load.
  host::RoutineHandle CurrentAction;

  void Awake() override;
  void Start() override;

  void LoadMainMenu();
  void LoadNextLevel();
  void LoadRandomLevel();
  /// The level load routine for a scene of the build list (created, not started). Its "level
  /// started" report names the level by `startedLevel`, or when that is empty by the stored
  /// progress as read once the level has loaded (the menu's path, where progress has just advanced).
  host::Routine LoadLevel(std::string sceneName, std::string startedLevel = {});

  /// The persisted index of the next level (0 when never written).
  int CurrentLevelIndex() const;
  void SetCurrentLevelIndex(int index);

  int MenuLoadedTimes() const { return menuLoadedTimes; }
  /// True while the routine in CurrentAction runs.
  bool IsLoading() const;

 private:
  host::Routine LoadMainMenuRoutine();
  host::Routine LoadRandomLevelRoutine();
  void ReplayBeforeLoading();
  /// Fails with a message naming the entry when MenuIndex or Levels cannot be played.
  void CheckConfiguration();

  static constexpr const char* EmptyLevelsReason = "Levels is empty; list at least one GameLevelData";

  int menuLoadedTimes = 0;
};

/// Carries the start-up hook that fixes the frame rate once the first scene exists.
struct App {
  static void Setup();
};

}  // namespace crumble
