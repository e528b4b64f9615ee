/*
 * Holds a fixed list of display names and picks a random one that is not yet taken, falling back
 * to the whole list when none is left.
 */
#include "host/player_names.h"

#include <algorithm>
#include <array>
#include <vector>

#include "host/random.h"

namespace crumble::host {

namespace {
// Names that read like the handles people pick in mobile games.
constexpr std::array<const char*, 96> names = {
    "Maverick", "Luna",   "Shadow",  "Pixel",  "Blaze",   "Nova",   "Ziggy",   "Echo",   "Rocket",  "Mango",  "Biscuit",
    "Storm",    "Kiwi",   "Ace",     "Jinx",   "Raven",   "Noodle", "Turbo",   "Sunny",  "Vortex",  "Pepper", "Orbit",
    "Frost",    "Dash",   "Bubbles", "Titan",  "Sprout",  "Comet",  "Waffles", "Zephyr", "Rusty",   "Pickle", "Hazel",
    "Bandit",   "Cosmo",  "Marble",  "Nugget", "Falcon",  "Willow", "Cobalt",  "Peanut", "Onyx",    "Taco",   "Jasper",
    "Sparky",   "Ember",  "Gizmo",   "Olive",  "Phantom", "Muffin", "Quasar",  "Scout",  "Juniper", "Tank",   "Cricket",
    "Astro",    "Domino", "Fizz",    "Gravel", "Harper",  "Igloo",  "Jelly",   "Koda",   "Lemon",   "Moose",  "Nimbus",
    "Oreo",     "Pogo",   "Quill",   "Rebel",  "Salsa",   "Toffee", "Umber",   "Viper",  "Wasabi",  "Yeti",   "Zorro",
    "Alex",     "Sam",    "Mia",     "Leo",    "Zoe",     "Max",    "Ivy",     "Finn",   "Ruby",    "Theo",   "Nora",
    "Kai",      "Ella",   "Milo",    "Aria",   "Hugo",    "Lily",   "Oscar",   "Emma",
};
}  // namespace

// The view points into a constant array that lives as long as the program, so callers may keep it.
std::span<const char* const> PlayerNames() { return names; }

std::string RandomPlayerName(std::span<const std::string> taken) {
  std::vector<const char*> free;
  free.reserve(names.size());
  // Names are compared exactly, including case; entries in taken that are not in the list have no
  // effect.
  for (const char* name : names)
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) free.push_back(name);
  // With all 96 names taken, the full list is used again, so the result can then be a duplicate.
  // This also keeps the count passed to Index at 1 or more.
  if (free.empty()) free.assign(names.begin(), names.end());
  return free[size_t(Rng().Index(int(free.size())))];
}

}  // namespace crumble::host
