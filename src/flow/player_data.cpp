#include "flow/player_data.h"

#include <string>
#include <vector>

#include "control/character_controller.h"
#include "host/component_registry.h"
#include "host/engine.h"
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
  // Two opponents of one level never share a name: the leaderboard and the pointers would not
  // tell them apart.
  std::vector<std::string> taken;
  for (const PlayerData* other : host::FindObjectsOfType<PlayerData>(true))
    if (other != this && !other->PlayerName.empty()) taken.push_back(other->PlayerName);
  PlayerName = host::RandomPlayerName(taken);
  FindPlayerCharacter();
}

}  // namespace crumble
