// The autoplay pilot: presses play whenever the menu is shown, as the play button does, so that
// headless runs walk from start-up through the menu into the levels.
#pragma once

namespace crumble::host {
class Engine;
}

namespace crumble::app {

/// Hooks the pilot to the gameplay controller of the first scene, if there is one.
void AttachAutoplay(host::Engine& engine);

}  // namespace crumble::app
