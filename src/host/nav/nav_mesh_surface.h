// The navigation settings of a level: the box of the world the navigation mesh covers, how finely
// it is built, and which layers' fixed box colliders are the ground. One per level scene; without
// one the navigation covers all the geometry it finds with the default settings.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/nav/nav_build_settings.h"

namespace crumble::host {

class NavMeshSurface : public Component {
 public:
  /// The longest edge a covered box may have. [Units: world]
  static constexpr float MaxEdge = 10000.0f;

  /// Centre and edge lengths of the covered box, in world space; at most NavTiledMesh::MaxTiles
  /// tiles. [Units: world] [Limit: Size > 0 and <= MaxEdge]
  Vec3 Center{0.0f, 0.0f, 0.0f};
  Vec3 Size{20.0f, 4.0f, 20.0f};
  /// Layers whose fixed box colliders are the ground (and its fixed obstacles).
  uint32_t GroundLayers = 1;
  NavBuildSettings Build;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace crumble::host
