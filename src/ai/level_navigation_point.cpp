#include "ai/level_navigation_point.h"

#include <algorithm>

#include "ai/level_navigation_map.h"

namespace crumble {

// A point that goes is never left in the list, whatever its kind (the list holds plain pointers).
LevelNavigationPoint::~LevelNavigationPoint() {
  if (LevelNavigationMap* map = LevelNavigationMap::Instance())
    while (std::find(map->Points().begin(), map->Points().end(), this) != map->Points().end()) map->Unregister(this);
}

void LevelNavigationPoint::Register() {
  if (LevelNavigationMap* map = LevelNavigationMap::Instance()) map->Register(this);
}

void LevelNavigationPoint::Unregister() {
  if (LevelNavigationMap* map = LevelNavigationMap::Instance()) map->Unregister(this);
}

}  // namespace crumble
