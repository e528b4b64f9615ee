// A place worth visiting: a scene component whose position is the destination. Registers itself
// with the level's navigation map; the kinds differ in when they do.
#pragma once

#include "host/component.h"

namespace crumble {

class LevelNavigationPoint : public host::Component {
 public:
  ~LevelNavigationPoint() override;
  /// Adds this point to LevelNavigationMap::Instance() (nothing without a map).
  virtual void Register();
  /// Removes this point from LevelNavigationMap::Instance() (nothing without a map).
  virtual void Unregister();
};

}  // namespace crumble
