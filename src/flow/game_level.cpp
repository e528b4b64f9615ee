/*
 * Collects the controllers at Start and subscribes to their deaths, which drive everything after
 * the countdown. A death is recorded, passed on to listeners, and then tested against the
 * finishing rule. Update only moves the state from waiting to playing.
 */
#include "flow/game_level.h"

#include <algorithm>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "control/character_controller_player.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<GameLevel>("GameLevel");

// A participant that no longer exists, or has no body, counts as not alive.
bool IsAlive(const host::Ref<CharacterController>& c) {
  const VoxelCharacter* body = c ? c->Voxel() : nullptr;
  return body && !body->IsDestroyed();
}
}  // namespace

void GameLevel::Start() {
  deathOrder.clear();
  startTime = host::GameTime() + CountdownSeconds;
  characters.clear();
  for (CharacterController* c : GameObject().GetEngine().FindObjectsOfType<CharacterController>())
    characters.emplace_back(c);
  for (const auto& c : characters)
    c->OnDeath.Subscribe(GetLifetime(), [this](CharacterController* dead) { ChOnOnDeath(dead); });
}

void GameLevel::Update() {
  // Tests for NOT_STARTED so that an outcome reached during the countdown is not overwritten with
  // PLAYING.
  if (currentState == GameLevelState::NOT_STARTED && host::GameTime() >= startTime)
    currentState = GameLevelState::PLAYING;
}

void GameLevel::ChOnOnDeath(CharacterController* character) {
  // A repeated notification keeps the first position in the order, but the event below is still
  // raised for it.
  bool known = std::any_of(deathOrder.begin(), deathOrder.end(), [&](const auto& c) { return c.Get() == character; });
  if (!known) deathOrder.emplace_back(character);
  OnCharacterDeath.Raise(character);

  // The player's death skips the count and ends the level however many opponents remain. After an
  // opponent's death, the player and one other alive make 2, so play goes on.
  if (!dynamic_cast<CharacterControllerPlayer*>(character)) {
    auto alive = std::count_if(characters.begin(), characters.end(), IsAlive);
    if (alive > 1) return;
  }
  auto player = std::find_if(characters.begin(), characters.end(), [](const auto& c) {
    return dynamic_cast<CharacterControllerPlayer*>(c.Get()) != nullptr;
  });
  // A level without a player has no outcome to announce.
  if (player == characters.end()) return;
  Finish(IsAlive(*player));
}

// The state changes only on the first finish, while OnLevelFinished is raised on each call, so
// listeners must cope with repeats.
void GameLevel::Finish(bool won) {
  if (currentState == GameLevelState::NOT_STARTED || currentState == GameLevelState::PLAYING)
    currentState = won ? GameLevelState::WON : GameLevelState::FAILED;
  OnLevelFinished.Raise(won);
}

}  // namespace crumble
