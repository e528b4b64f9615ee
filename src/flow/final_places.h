// The places of a level's participants as a results table ranks them: the living first, by points
// (ties keep the level's order); then the bodies destroyed but not yet through their break-up,
// which died last; then the dead in reverse order of death, so the first to die is placed last.
//
// A level can finish while a body is still breaking up (the player killed in the frame an
// opponent's break-up ends): that body is dead, and is placed as the last to die.
#pragma once

#include <vector>

namespace crumble {

class GameLevel;

/// One place (1 = first) for each entry of `level.Characters()`, in that order; 0 for an entry
/// whose participant no longer exists.
std::vector<int> FinalPlaces(const GameLevel& level);

}  // namespace crumble
