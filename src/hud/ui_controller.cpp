#include "hud/ui_controller.h"

#include <stdexcept>

#include "flow/gameplay_controller.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/input.h"
#include "host/render/render_host.h"
#include "host/ui/button.h"
#include "host/ui/ui_group.h"
#include "hud/credits_screen.h"
#include "hud/play_button.h"
#include "hud/screen.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<UiController>("UiController", [](auto& type) {
  type.Field("mainMenu", &UiController::mainMenu)
      .Field("playButton", &UiController::playButton)
      .Field("gameplayScreen", &UiController::gameplayScreen)
      .Field("fader", &UiController::fader)
      .Field("credits", &UiController::credits);
});
const bool playButtonRegistered = host::RegisterComponent<PlayButton>("PlayButton");

constexpr float FadeSeconds = 0.5f;
}  // namespace

void UiController::Awake() {
  std::string who = "UiController \"" + GameObject().Name() + "\": ";
  if (!mainMenu || !playButton || !fader)
    throw std::invalid_argument(who + "mainMenu, playButton and fader must be set");
  host::DontDestroyOnLoad(&GameObject());
  controller = host::FindObjectOfType<GameplayController>();
  if (!controller) throw std::invalid_argument(who + "there is no GameplayController in the scene");
  controller->OnLevelLoaded.Subscribe(GetLifetime(), [this] { OnLevelLoaded(); });
  controller->OnMenuLoaded.Subscribe(GetLifetime(), [this] { OnMenuLoaded(); });
  // The app starts fully covered.
  fader->Enable();
  mainMenu->Disable();
  if (gameplayScreen) gameplayScreen->Disable();
}

void UiController::Start() {
  // Every load replays these steps first: the fader drops to transparent, fades in over 0.5 s over
  // whatever is shown, and the menu is hidden behind it.
  host::Timeline& timeline = *controller->BeforeLevelLoadingActions;
  host::Lifetime alive = GetLifetime();
  timeline.InsertCallback(0.0f, [this, alive] {
    if (alive.expired() || !fader) return;
    fader->Disable();
    fader->GameObject().SetActive(true);
  });
  timeline.Insert(0.05f, FadeSeconds, [this, alive](float u) {
    if (alive.expired() || !fader) return;
    fader->Group()->Alpha = u;
  });
  timeline.InsertCallback(0.05f + FadeSeconds, [this, alive] {
    if (alive.expired() || !mainMenu) return;
    mainMenu->Disable();
    // The menu comes back as it was first shown.
    if (credits) credits->Close();
    menuShown = false;
  });
  playButton->OnClick.Subscribe(GetLifetime(), [this] { PlayButtonOnClick(); });
}

void UiController::PlayButtonOnClick() {
  // Non-interactable at once: a second click during the load cannot start a second level.
  playButton->SetInteractable(false);
  if (controller) controller->LoadNextLevel();
}

void UiController::OnMenuLoaded() {
  inLevel = false;
  fader->Group()->FadeAlpha(0.0f, FadeSeconds, [this] {
    if (!fader || !mainMenu) return;
    fader->Disable();
    if (playButton) playButton->SetInteractable(true);
    mainMenu->GameObject().SetActive(true);
    menuShown = true;
    mainMenu->Group()->FadeAlpha(1.0f, FadeSeconds);
  });
}

void UiController::OnLevelLoaded() {
  inLevel = true;
  fader->Group()->FadeAlpha(0.0f, FadeSeconds, [this] {
    if (fader) fader->Disable();
  });
}

void UiController::Update() {
  // A phone's back button arrives as "ac back".
  const host::Input& input = GameObject().GetEngine().GetInput();
  if (input.KeyWentDown("escape") || input.KeyWentDown("ac back")) HandleBack();
}

void UiController::HandleBack() {
  // Nothing while a load runs: its cover fade is already on its way.
  if (!controller || controller->IsLoading()) return;
  if (inLevel) {
    controller->LoadMainMenu();
    return;
  }
  if (credits && credits->IsOpen()) {
    credits->Close();
    return;
  }
  if (menuShown) host::RenderHostOf(GameObject().GetEngine()).RequestQuit();
}

}  // namespace crumble
