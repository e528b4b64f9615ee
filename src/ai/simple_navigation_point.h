// A navigation point that is registered while it is enabled.
#pragma once

#include "ai/level_navigation_point.h"

namespace crumble {

class SimpleNavigationPoint : public LevelNavigationPoint {
 public:
  void OnEnable() override { Register(); }
  void OnDisable() override { Unregister(); }
};

}  // namespace crumble
