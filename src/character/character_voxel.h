// One slot of a body's shell: its cell in the stage's integer grid. A slot's index in its stage's
// `Voxels` is its identity everywhere else (occupancy flags, free-slot searches).
#pragma once

#include "host/math.h"

namespace crumble {

struct CharacterVoxel {
  Vec3i GridPosition;

  bool operator==(const CharacterVoxel&) const = default;
};

}  // namespace crumble
