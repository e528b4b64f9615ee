/*
 * Holds the list of registered points and the shared slot for the map in use, which Awake claims
 * only when empty.
 */
#include "ai/level_navigation_map.h"

#include <algorithm>

#include "host/component_registry.h"

namespace crumble {

void LevelNavigationMap::Awake() {
  if (!instance) instance.Reset(this);
}

void LevelNavigationMap::OnDestroy() {
  // A second map that never got the slot must not clear it for the one in use.
  if (instance.Get() == this) instance.Reset();
  points.clear();
}

void LevelNavigationMap::Register(LevelNavigationPoint* p) { points.push_back(p); }

void LevelNavigationMap::Unregister(LevelNavigationPoint* p) {
  auto it = std::find(points.begin(), points.end(), p);
  if (it != points.end()) points.erase(it);
}

namespace {
const bool registered = host::RegisterComponent<LevelNavigationMap>("LevelNavigationMap");
}

}  // namespace crumble
