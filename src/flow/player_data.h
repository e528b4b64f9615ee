// The display record of a participant: the name shown on the leaderboard, the results screen and
// the pointers, and the participant's controller. PlayerDataLive marks the human player ("YOU"),
// PlayerDataAi an opponent with a random plausible name; both fill their fields on creation.
#pragma once

#include <string>

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class CharacterController;

class PlayerData : public host::Component {
 public:
  std::string PlayerName;
  host::Ref<CharacterController> PlayerCharacter;

 protected:
  /// The controller on the same object.
  void FindPlayerCharacter();
};

class PlayerDataLive : public PlayerData {
 public:
  void Awake() override;
};

class PlayerDataAi : public PlayerData {
 public:
  void Awake() override;
};

}  // namespace crumble
