/*
 * Listens to the controller's performed attacks and plays the feedback player on a hit; without a
 * controller it never subscribes and stays idle.
 */
#include "control/character_feedbacks_controller.h"

#include "control/character_controller.h"
#include "host/component_registry.h"
#include "host/fx/feedback_player.h"

namespace crumble {
namespace {
const bool registered =
    host::RegisterComponent<CharacterFeedbacksController>("CharacterFeedbacksController", [](auto& type) {
      type.Field("Controller", &CharacterFeedbacksController::Controller)
          .Field("punchFeedbacks", &CharacterFeedbacksController::punchFeedbacks);
    });
}  // namespace

void CharacterFeedbacksController::Start() {
  CharacterController* c = Controller.Get();
  if (!c) return;
  c->OnAttackPerformed.Subscribe(GetLifetime(), [this](std::pair<AttackType, bool> attack) {
    if (!attack.second) return;
    // Resolved at each hit, not in Start, so a missing player just skips the feedback.
    if (host::FeedbackPlayer* player = punchFeedbacks.Get()) player->Play();
  });
}

}  // namespace crumble
