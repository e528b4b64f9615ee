// Leaving the menu for the next level. The menu has no screens of its own yet, so a tap or click
// anywhere, Enter or Space does what its play button will do; the autoplay pilot of headless runs
// presses play as soon as the menu is shown.
// Main thread only; Attach adds the component to the gameplay controller's object, which owns it
// from then on.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host {
class Engine;
}

namespace crumble {

class GameplayController;

class MenuPlay : public host::Component {
 public:
  /// Hooks to the gameplay controller of the first scene, if there is one. With `autoplay` the
  /// next level starts as soon as the menu has loaded.
  static void Attach(host::Engine& engine, bool autoplay);

  void Update() override;

 private:
  void OnMenuShown();
  void Play();

  host::Ref<GameplayController> controller;
  bool autoplay = false;
  bool menuShown = false;
};

}  // namespace crumble
