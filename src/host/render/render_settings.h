// How a frame looks apart from its meshes: the sky, one directional light with its shadow, ambient
// light, distance fog and the ground plane. Colours are as displayed (no gamma conversion).
#pragma once

#include "host/math.h"

namespace crumble::host {

struct ShadowSettings {
  bool enabled = true;
  /// Texels along the shadow map's edge. [Limit: 16..8192]
  int mapSize = 1024;
  /// Shadows are drawn up to this far from the camera. [Units: world] [Limit: > 0]
  float distance = 40.0f;
  /// 1 = a shadowed surface gets no direct light, 0 = shadows off. [Limit: 0..1]
  float strength = 0.85f;
  /// How far a surface point moves along its normal before the lookup, in shadow texels.
  float normalOffsetTexels = 1.5f;
};

struct FogSettings {
  bool enabled = true;
  /// Fog starts at this distance from the camera and is complete at `end`. [Units: world]
  float start = 40.0f;
  float end = 140.0f;
};

struct GroundSettings {
  bool enabled = true;
  /// Height of the ground plane. [Units: world]
  float height = 0.0f;
  /// Edge of the square ground plane, centred under the camera. [Units: world] [Limit: > 0]
  float size = 600.0f;
  Rgba color{0.56f, 0.62f, 0.50f, 1.0f};
};

struct RenderSettings {
  /// The colour behind everything; distance fog fades towards it too.
  Rgba skyColor{0.62f, 0.78f, 0.93f, 1.0f};
  /// The direction the light travels (from the light into the scene); normalised when used.
  Vec3 lightDirection{-0.35f, -1.0f, 0.45f};
  Vec3 lightColor{0.72f, 0.69f, 0.63f};
  /// Ambient light reaching surfaces that face up, respectively down; sides get the mean.
  Vec3 ambientSky{0.42f, 0.45f, 0.52f};
  Vec3 ambientGround{0.26f, 0.25f, 0.23f};
  ShadowSettings shadows;
  FogSettings fog;
  GroundSettings ground;
};

}  // namespace crumble::host
