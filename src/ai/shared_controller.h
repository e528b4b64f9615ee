// A behaviour-tree shared variable whose value is a participant (its controller). Trees may bind
// it like any other entry; it has no literal form.
#pragma once

#include "host/bt/blackboard.h"
#include "host/ref.h"

namespace crumble {

class CharacterController;

using SharedController = host::bt::Shared<host::Ref<CharacterController>>;

}  // namespace crumble
