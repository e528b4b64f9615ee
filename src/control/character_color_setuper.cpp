/*
 * Draws one palette entry at random in Awake and passes it to the referenced body's SetupColor.
 */
#include "control/character_color_setuper.h"

#include "character/voxel_character.h"
#include "host/component_registry.h"
#include "host/random.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<CharacterColorSetuper>("CharacterColorSetuper", [](auto& type) {
  type.Field("PossibleColors", &CharacterColorSetuper::PossibleColors)
      .Field("Character", &CharacterColorSetuper::Character);
});
}  // namespace

void CharacterColorSetuper::Awake() {
  VoxelCharacter* body = Character.Get();
  // The empty check also guarantees that Index below gets a count of at least 1.
  if (!body || PossibleColors.empty()) return;
  body->SetupColor(PossibleColors[size_t(host::Rng().Index(int(PossibleColors.size())))]);
}

}  // namespace crumble
