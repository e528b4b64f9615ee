// Marks the menu's play button (the UI controller starts the next level from its click).
#pragma once

#include "host/component.h"

namespace crumble {

class PlayButton : public host::Component {};

}  // namespace crumble
