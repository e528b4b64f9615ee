// A computer-controlled opponent's participant. Its navigation agent and behaviour come with the
// opponents' behaviour; here it is the kind that tells an opponent from the player.
#pragma once

#include "control/character_controller.h"

namespace crumble {

class CharacterControllerAi : public CharacterController {};

}  // namespace crumble
