// One level of the play order: the name of its scene in the build list.
#pragma once

#include <string>

namespace crumble {

struct GameLevelData {
  std::string SceneName;
};

}  // namespace crumble
