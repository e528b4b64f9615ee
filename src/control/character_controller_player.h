// The human player's participant: the kind by which the level, the leaderboard and the indicators
// recognise the player. Its steering by touch comes with the player controls.
#pragma once

#include "control/character_controller.h"

namespace crumble {

class CharacterControllerPlayer : public CharacterController {};

}  // namespace crumble
