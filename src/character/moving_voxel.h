// A voxel on its way into a body's shell, and an arrived voxel fading to the body's colour.
#pragma once

#include "host/math.h"

namespace crumble {

struct MovingVoxel {
  /// The claimed slot's GridPosition: the voxel's key in the flight mesh and in the body mesh.
  Vec3i VoxelPosition;
  /// Where the flight starts (where the loose voxel was gathered). [Units: world]
  Vec3 StartPosWorld{0.0f};
  /// Curve control point in the body's local space.
  Vec3 MidPosLocal{0.0f};
  /// Curve end point (the slot's centre) in the body's local space.
  Vec3 TargetPosLocal{0.0f};
  /// [Units: seconds of game time]
  float StartTime = 0.0f;
  float Duration = 0.0f;
};

struct ColorChangingVoxel {
  Vec3i VoxelPosition;
  Rgba InitialColor{1.0f};
  Rgba TargetColor{1.0f};
  float StartTime = 0.0f;
  float Duration = 0.0f;
};

}  // namespace crumble
