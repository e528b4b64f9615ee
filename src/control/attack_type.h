// The two attacks of a body.
#pragma once

#include <cstdint>

namespace crumble {

enum class AttackType : int32_t {
  /// On an enemy ahead; bodies behind the attacker are spared.
  JUMP = 0,
  /// On everything around.
  GROUND = 1,
};

}  // namespace crumble
