// Gives a body its colour from a palette when it is created, before any component's first frame, so
// that every later reader (outline, pointers, leaderboard) sees the final colour. Every entry of the
// palette can be drawn; content that wants a colour left out leaves it out of the list. An empty
// palette keeps the body's authored colour.
#pragma once

#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble {

class VoxelCharacter;

class CharacterColorSetuper : public host::Component {
 public:
  std::vector<Rgba> PossibleColors;
  host::Ref<VoxelCharacter> Character;

  void Awake() override;
};

}  // namespace crumble
