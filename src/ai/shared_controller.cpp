/*
 * Registers a participant reference as a blackboard type that prints as its object's name in
 * quotes, or as none when empty.
 */
#include "ai/shared_controller.h"

#include <string>

#include "control/character_controller.h"
#include "host/scene_object.h"

namespace crumble {
namespace {
const bool registered = host::bt::RegisterBlackboardType<host::Ref<CharacterController>>(
    "SharedController", nullptr, [](const host::Ref<CharacterController>& c) {
      return c ? "\"" + c->GameObject().Name() + "\"" : std::string("none");
    });
}  // namespace
}  // namespace crumble
