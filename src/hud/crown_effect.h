// The crown over the current leader, placed late in each frame: over the inner cube of the living
// body with the most points (the earlier in the level's list on a tie), 1.5 × its CharacterSize
// above it and scaled CharacterSize × ScaleFactor; out of sight at (0, −1000, 0) while nobody
// alive has a point. The component sits on the crown object itself.
#pragma once

#include <vector>

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class GameLevel;
class CharacterController;

class CrownEffect : public host::Component {
 public:
  float ScaleFactor = 0.1f;

  void Start() override;
  void LateUpdate() override;

  /// The leader of `characters` as the crown picks it, or null.
  static CharacterController* FindLeader(const std::vector<host::Ref<CharacterController>>& characters,
                                         std::vector<CharacterController*>& scratch);

 private:
  host::Ref<GameLevel> level;
  std::vector<CharacterController*> sorted;
};

}  // namespace crumble
