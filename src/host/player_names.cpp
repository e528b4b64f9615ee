#include "host/player_names.h"

#include <array>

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

std::span<const char* const> PlayerNames() { return names; }

std::string RandomPlayerName() { return names[size_t(Rng().Index(int(names.size())))]; }

}  // namespace crumble::host
