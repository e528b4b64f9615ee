// Plays the participant's punch feedback (whatever its feedback player holds: shake, punch, flash,
// rumble, sound) when one of its attacks hits something; a miss plays nothing.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host {
class FeedbackPlayer;
}

namespace crumble {

class CharacterController;

class CharacterFeedbacksController : public host::Component {
 public:
  host::Ref<CharacterController> Controller;
  host::Ref<host::FeedbackPlayer> punchFeedbacks;

  void Start() override;
};

}  // namespace crumble
