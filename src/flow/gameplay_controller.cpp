/*
 * Runs scene changes as routines, with CurrentAction holding the handle of the current one. Start
 * validates the authored settings and then loads the menu. Each load prepares the scene's assets,
 * replays the shared timeline and waits for it, loads the scene asynchronously and makes it
 * active. It then clears CurrentAction, raises the loaded event and reports analytics. Level
 * choice follows the index stored in preferences, which advances when a level is requested rather
 * than when it is completed.
 */
#include "flow/gameplay_controller.h"

#include <limits>
#include <stdexcept>

#include "host/asset_store.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/scene_manager.h"
#include "host/startup.h"

namespace crumble {

namespace {
const bool levelDataRegistered = host::RegisterDataAsset<GameLevelData>(
    "GameLevelData", [](auto& type) { type.Field("SceneName", &GameLevelData::SceneName); });
const bool registered = host::RegisterComponent<GameplayController>("GameplayController", [](auto& type) {
  type.Field("MenuIndex", &GameplayController::MenuIndex).Field("Levels", &GameplayController::Levels);
});
const bool setupRegistered = host::RegisterStartupHook(host::StartupPhase::AfterSceneLoad, "App.Setup", &App::Setup);
}  // namespace

void App::Setup() { host::SetTargetFrameRate(60); }

// The timeline is created here because the menu load begun in Start already replays it.
void GameplayController::Awake() {
  host::DontDestroyOnLoad(&GameObject());
  BeforeLevelLoadingActions = host::Timeline::Create();
}

void GameplayController::Start() {
  // Must come first: a throw here keeps the menu load from starting.
  CheckConfiguration();
  LoadMainMenu();
}

void GameplayController::CheckConfiguration() {
  // A wrong list would otherwise surface only when a level is picked, under the cover fade: say so
  // at once, naming the entry.
  std::string who = "GameplayController \"" + GameObject().Name() + "\": ";
  host::SceneManager& scenes = GameObject().GetEngine().Scenes();
  // Valid values run from 0 to the scene count minus one.
  if (MenuIndex < 0 || MenuIndex >= scenes.SceneCountInBuildSettings())
    throw std::invalid_argument(who + "MenuIndex " + std::to_string(MenuIndex) +
                                " is not a build index (the build list has " +
                                std::to_string(scenes.SceneCountInBuildSettings()) + " scenes)");
  if (Levels.empty()) throw std::invalid_argument(who + EmptyLevelsReason);
  for (size_t i = 0; i < Levels.size(); ++i) {
    std::string entry = "Levels[" + std::to_string(i) + "]";
    // The load methods dereference the entries of Levels without a null test and rely on this
    // check.
    if (!Levels[i]) throw std::invalid_argument(who + entry + " is empty");
    if (!scenes.BuildIndexOf(Levels[i]->SceneName))
      throw std::invalid_argument(who + entry + " names the scene \"" + Levels[i]->SceneName +
                                  "\", which is not in the build list");
  }
}

int GameplayController::CurrentLevelIndex() const {
  return GameObject().GetEngine().GetPreferences().GetInt(CurrentLevelKey, 0);
}

void GameplayController::SetCurrentLevelIndex(int index) {
  GameObject().GetEngine().GetPreferences().SetInt(CurrentLevelKey, index);
}

bool GameplayController::IsLoading() const { return CurrentAction.IsRunning(); }

void GameplayController::LoadMainMenu() {
  if (IsLoading()) return;
  CurrentAction = StartRoutine(LoadMainMenuRoutine());
}

// Plays the stored index and moves it on by one. With three levels, a stored 2 loads the third and
// stores 3; the next call finds 3 outside the list, draws a random level and stores 4. A negative
// index also leads to a random level.
void GameplayController::LoadNextLevel() {
  int i = CurrentLevelIndex();
  // A load that is already running is no reason to refuse: the newer load wins.
  if (i >= 0 && i < int(Levels.size()))
    CurrentAction = StartRoutine(LoadLevel(Levels[size_t(i)]->SceneName));
  else
    LoadRandomLevel();
  int next = CurrentLevelIndex();
  // Stops at the largest int instead of overflowing, which would be undefined behaviour.
  SetCurrentLevelIndex(next < std::numeric_limits<int>::max() ? next + 1 : next);
}

void GameplayController::LoadRandomLevel() {
  if (IsLoading()) return;
  CurrentAction = StartRoutine(LoadRandomLevelRoutine());
}

void GameplayController::ReplayBeforeLoading() {
  BeforeLevelLoadingActions->Restart();
  BeforeLevelLoadingActions->Play();
}

host::Routine GameplayController::LoadMainMenuRoutine() {
  host::Engine& engine = GameObject().GetEngine();
  // As for a level: the menu's file and voxel assets are read while the cover fades in.
  if (const auto& scenes = engine.Scenes().BuildList(); MenuIndex >= 0 && MenuIndex < int(scenes.size()))
    engine.Scenes().PrepareScene(scenes[size_t(MenuIndex)]);
  ReplayBeforeLoading();
  co_await BeforeLevelLoadingActions->WaitForCompletion();

  auto load = engine.Scenes().LoadSceneAsync(MenuIndex);
  while (!load->IsDone()) co_await host::NextFrame{};
  engine.SetActiveScene(engine.Scenes().GetSceneByBuildIndex(MenuIndex));

  // Cleared before the event because a listener may start the next load from inside it, as
  // MenuPlay does with autoplay. Clearing afterwards would wipe that new load's handle and make
  // IsLoading report false while it runs.
  CurrentAction = {};
  OnMenuLoaded.Raise();
  // Counted after the event, so a listener that asks for MenuLoadedTimes during the first menu
  // load reads 0. Analytics hears of the first menu only; each later return requests a collection
  // instead.
  ++menuLoadedTimes;
  if (menuLoadedTimes == 1)
    engine.GetAnalytics().MainMenuLoaded();
  else
    host::RequestFullCollection();
}

// The strings are taken by value because the coroutine keeps its parameters across suspensions,
// where a reference could outlive the caller's string.
host::Routine GameplayController::LoadLevel(std::string sceneName, std::string startedLevel) {
  host::Engine& engine = GameObject().GetEngine();
  // The level's file and voxel assets are read on a worker while the cover fades in.
  engine.Scenes().PrepareScene(sceneName);
  ReplayBeforeLoading();
  co_await BeforeLevelLoadingActions->WaitForCompletion();

  auto load = engine.Scenes().LoadSceneAsync(sceneName);
  while (!load->IsDone()) co_await host::NextFrame{};
  engine.SetActiveScene(engine.Scenes().GetSceneByName(sceneName));
  co_await host::NextFrame{};

  // As in the menu routine, the handle is emptied before listeners run so that they can begin
  // another load.
  CurrentAction = {};
  OnLevelLoaded.Raise();
  engine.GetAnalytics().GameplayStarted();
  // Read after LoadNextLevel has advanced the index, so the level picked at index 0 is reported as
  // "1".
  engine.GetAnalytics().LevelStarted(startedLevel.empty() ? std::to_string(CurrentLevelIndex()) : startedLevel);
}

host::Routine GameplayController::LoadRandomLevelRoutine() {
  if (Levels.empty()) throw std::invalid_argument("GameplayController: " + std::string(EmptyLevelsReason));
  // Every authored level can be drawn, the last one included.
  int index = host::Rng().Index(int(Levels.size()));
  // Awaited inside this routine, so the handle in CurrentAction covers the whole load until
  // LoadLevel clears it.
  co_await LoadLevel(Levels[size_t(index)]->SceneName);
}

}  // namespace crumble
