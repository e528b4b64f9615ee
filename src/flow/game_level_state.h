// Where a level stands: before its start, in play, or finished (won or lost by the player).
#pragma once

#include <cstdint>

namespace crumble {

enum class GameLevelState : int32_t { NOT_STARTED = 0, PLAYING = 1, WON = 2, FAILED = 3 };

}  // namespace crumble
