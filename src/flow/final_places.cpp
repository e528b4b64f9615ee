/*
 * Ranks a level's participants in one pass over its characters followed by a sort of the living.
 * The dead get their place at once from their position in the death order, while the others are
 * collected as indexes and numbered from 1 afterwards. Working with indexes keeps the result
 * aligned with the level's list.
 */
#include "flow/final_places.h"

#include <algorithm>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "flow/game_level.h"

namespace crumble {

namespace {

bool IsAlive(const CharacterController& controller) {
  const VoxelCharacter* body = controller.Voxel();
  return body && !body->IsDestroyed();
}

int PointsOf(const CharacterController& controller) {
  const VoxelCharacter* body = controller.Voxel();
  return body ? body->Points : 0;
}

}  // namespace

std::vector<int> FinalPlaces(const GameLevel& level) {
  const auto& characters = level.Characters();
  const auto& deaths = level.DeathOrder();
  std::vector<int> places(characters.size(), 0);
  int count = int(characters.size());
  std::vector<size_t> living;
  std::vector<size_t> breakingUp;
  for (size_t i = 0; i < characters.size(); ++i) {
    const CharacterController* c = characters[i].Get();
    if (!c) continue;
    auto died = std::find_if(deaths.begin(), deaths.end(), [&](const auto& d) { return d.Get() == c; });
    // Counts down from the full list size: with 4 participants the first to die gets 4 - 0 = 4 and
    // the second 4 - 1 = 3. Entries that no longer exist still count, so these places do not
    // shift.
    if (died != deaths.end())
      places[i] = count - int(died - deaths.begin());
    else if (IsAlive(*c))
      living.push_back(i);
    else
      breakingUp.push_back(i);
  }
  // Null entries were skipped above, so dereferencing here is valid. The sort must be stable to
  // keep tied participants in level order.
  std::stable_sort(living.begin(), living.end(),
                   [&](size_t a, size_t b) { return PointsOf(*characters[a]) > PointsOf(*characters[b]); });
  int place = 1;
  for (size_t i : living) places[i] = place++;
  // Continues the same counter: after two living participants, the first body breaking up gets
  // place 3.
  for (size_t i : breakingUp) places[i] = place++;
  return places;
}

}  // namespace crumble
