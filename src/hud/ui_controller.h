// The screens that live across scene loads: the main menu with its play button, and the fader, a
// full-screen cover that hides every scene swap. It hangs its cover fade into the gameplay
// controller's BeforeLevelLoadingActions, so that every load first covers the screen, and uncovers
// the new scene when the menu or a level has loaded.
//
// Window habits: Escape (a phone's back button) in a level goes back to the menu through the same
// cover and load; in the menu it closes the credits when they are open, and quits otherwise.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host::ui {
class Button;
}

namespace crumble {

class CreditsScreen;
class GameplayController;
class Screen;

class UiController : public host::Component {
 public:
  host::Ref<Screen> mainMenu;
  host::Ref<host::ui::Button> playButton;
  host::Ref<Screen> gameplayScreen;
  host::Ref<Screen> fader;
  /// Optional: the menu's credits, closed by the back key and whenever the menu is hidden.
  host::Ref<CreditsScreen> credits;

  void Awake() override;
  void Start() override;
  void Update() override;

  /// True between a level's load and the next menu load.
  bool InLevel() const { return inLevel; }

 private:
  void OnMenuLoaded();
  void OnLevelLoaded();
  void PlayButtonOnClick();
  void HandleBack();

  host::Ref<GameplayController> controller;
  bool inLevel = false;
  bool menuShown = false;
};

}  // namespace crumble
