// The state of a behaviour-tree node after a tick.
#pragma once

#include <cstdint>

namespace crumble::host::bt {

enum class Status : uint8_t {
  /// Not run since it was last halted or made.
  Inactive = 0,
  Failure = 1,
  Success = 2,
  Running = 3,
};

const char* StatusName(Status status);

}  // namespace crumble::host::bt
