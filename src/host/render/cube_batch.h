// Many small cubes drawn in one instanced draw call: the look of particle effects. A batch is a
// list of instances in world space; the renderer draws each batch after the opaque meshes, lit by
// the same light, blended by the instances' alpha and without writing depth.
#pragma once

#include <span>

#include "host/math.h"

namespace crumble::host {

/// One cube: centre and edge length, and its colour (alpha blends it over the picture).
struct CubeInstance {
  Vec4 positionSize{0.0f};  // xyz: centre [Units: world]; w: edge [Units: world]
  Rgba color{1.0f};
};
static_assert(sizeof(CubeInstance) == 32, "CubeInstance is streamed to the device as two vec4");

/// The cubes of one system; valid while the frame is drawn.
struct CubeBatch {
  std::span<const CubeInstance> instances;
};

}  // namespace crumble::host
