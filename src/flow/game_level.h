// The referee of one level: gathers the participants before the first frame, fixes the moment play
// begins (3.5 s after the level's first frame), records the order in which participants die, and
// decides when the level is over: at the player's death (lost), or when at most one body is left
// alive after an opponent's death (won when the survivor is the player). The level keeps running
// after it has finished; later deaths extend DeathOrder and apply the finishing rule again.
//
// CurrentState follows the play: NOT_STARTED until StartTime, then PLAYING, then WON or FAILED at
// the first finish (it keeps that first outcome).
//
// Main thread only; Characters() and DeathOrder() hold weak references (Ref), so a destroyed
// participant reads as null, and the controller passed with OnCharacterDeath is meant for use
// within the call.
#pragma once

#include <vector>

#include "flow/game_level_state.h"
#include "host/component.h"
#include "host/event.h"
#include "host/ref.h"

namespace crumble {

class CharacterController;

class GameLevel : public host::Component {
 public:
  /// Seconds between the level's first frame and the start of play.
  static constexpr float CountdownSeconds = 3.5f;

  /// Raised on every death notification, with the controller that died.
  host::Event<CharacterController*> OnCharacterDeath;
  /// Raised whenever the finishing rule holds: true when the player won.
  host::Event<bool> OnLevelFinished;

  /// Every participant, in the order the scene query returned them; fixed for the level.
  const std::vector<host::Ref<CharacterController>>& Characters() const { return characters; }
  /// Participants in the order of their first death notification.
  const std::vector<host::Ref<CharacterController>>& DeathOrder() const { return deathOrder; }
  /// Game time at which play begins. [Units: seconds]
  float StartTime() const { return startTime; }
  void SetStartTime(float time) { startTime = time; }
  GameLevelState CurrentState() const { return currentState; }
  void SetCurrentState(GameLevelState state) { currentState = state; }

  void Start() override;
  void Update() override;

 private:
  void ChOnOnDeath(CharacterController* character);
  void Finish(bool won);

  std::vector<host::Ref<CharacterController>> characters;
  std::vector<host::Ref<CharacterController>> deathOrder;
  float startTime = 0.0f;
  GameLevelState currentState = GameLevelState::NOT_STARTED;
};

}  // namespace crumble
