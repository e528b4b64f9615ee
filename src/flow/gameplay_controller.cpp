#include "flow/gameplay_controller.h"

#include <stdexcept>

#include "host/asset_store.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/scene_manager.h"
#include "host/startup.h"

namespace crumble {

namespace {
const bool levelDataRegistered = host::RegisterDataAsset<GameLevelData>("GameLevelData", [](auto& type) {
  type.Field("SceneName", &GameLevelData::SceneName);
});
const bool registered = host::RegisterComponent<GameplayController>("GameplayController", [](auto& type) {
  type.Field("MenuIndex", &GameplayController::MenuIndex).Field("Levels", &GameplayController::Levels);
});
const bool setupRegistered = host::RegisterStartupHook(host::StartupPhase::AfterSceneLoad, "App.Setup", &App::Setup);
}  // namespace

void App::Setup() { host::SetTargetFrameRate(60); }

void GameplayController::Awake() {
  host::DontDestroyOnLoad(&GameObject());
  BeforeLevelLoadingActions = host::Timeline::Create();
}

void GameplayController::Start() {
  // Without a level the game cannot leave the menu: say so at once instead of failing later.
  if (Levels.empty())
    throw std::invalid_argument("GameplayController \"" + GameObject().Name() +
                                "\": Levels is empty; list at least one GameLevelData");
  for (size_t i = 0; i < Levels.size(); ++i)
    if (!Levels[i])
      throw std::invalid_argument("GameplayController \"" + GameObject().Name() + "\": Levels[" + std::to_string(i) +
                                  "] is empty");
  LoadMainMenu();
}

int GameplayController::CurrentLevelIndex() const {
  return GameObject().GetEngine().GetPreferences().GetInt(CurrentLevelKey, 0);
}

void GameplayController::SetCurrentLevelIndex(int index) {
  GameObject().GetEngine().GetPreferences().SetInt(CurrentLevelKey, index);
}

void GameplayController::LoadMainMenu() {
  if (CurrentAction) return;
  CurrentAction = StartRoutine(LoadMainMenuRoutine());
}

void GameplayController::LoadNextLevel() {
  int i = CurrentLevelIndex();
  // A load that is already running is no reason to refuse: the newer load wins.
  if (i >= 0 && i < int(Levels.size())) CurrentAction = StartRoutine(LoadLevel(Levels[size_t(i)]->SceneName));
  else LoadRandomLevel();
  SetCurrentLevelIndex(CurrentLevelIndex() + 1);
}

void GameplayController::LoadRandomLevel() {
  if (CurrentAction) return;
  CurrentAction = StartRoutine(LoadRandomLevelRoutine());
}

void GameplayController::ReplayBeforeLoading() {
  BeforeLevelLoadingActions->Restart();
  BeforeLevelLoadingActions->Play();
}

host::Routine GameplayController::LoadMainMenuRoutine() {
  host::Engine& engine = GameObject().GetEngine();
  ReplayBeforeLoading();
  co_await BeforeLevelLoadingActions->WaitForCompletion();

  auto load = engine.Scenes().LoadSceneAsync(MenuIndex);
  while (!load->IsDone()) co_await host::NextFrame{};
  engine.SetActiveScene(engine.Scenes().GetSceneByBuildIndex(MenuIndex));

  CurrentAction = {};
  OnMenuLoaded.Raise();
  ++menuLoadedTimes;
  if (menuLoadedTimes == 1) engine.GetAnalytics().MainMenuLoaded();
  else host::RequestFullCollection();
}

host::Routine GameplayController::LoadLevel(std::string sceneName) {
  host::Engine& engine = GameObject().GetEngine();
  ReplayBeforeLoading();
  co_await BeforeLevelLoadingActions->WaitForCompletion();

  auto load = engine.Scenes().LoadSceneAsync(sceneName);
  while (!load->IsDone()) co_await host::NextFrame{};
  engine.SetActiveScene(engine.Scenes().GetSceneByName(sceneName));
  co_await host::NextFrame{};

  CurrentAction = {};
  OnLevelLoaded.Raise();
  engine.GetAnalytics().GameplayStarted();
  engine.GetAnalytics().LevelStarted(std::to_string(CurrentLevelIndex()));
}

host::Routine GameplayController::LoadRandomLevelRoutine() {
  // Every authored level can be drawn, the last one included.
  int index = host::Rng().Index(int(Levels.size()));
  co_await LoadLevel(Levels[size_t(index)]->SceneName);
}

}  // namespace crumble
