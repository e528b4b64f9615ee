#include "flow/player_data.h"

#include "control/character_controller.h"
#include "host/component_registry.h"
#include "host/player_names.h"

namespace crumble {

namespace {
const bool liveRegistered = host::RegisterComponent<PlayerDataLive>("PlayerDataLive");
const bool aiRegistered = host::RegisterComponent<PlayerDataAi>("PlayerDataAi");
}  // namespace

void PlayerData::FindPlayerCharacter() { PlayerCharacter.Reset(GetComponent<CharacterController>()); }

void PlayerDataLive::Awake() {
  PlayerName = "YOU";
  FindPlayerCharacter();
}

void PlayerDataAi::Awake() {
  PlayerName = host::RandomPlayerName();
  FindPlayerCharacter();
}

}  // namespace crumble
