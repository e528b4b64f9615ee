// Where the directional light's shadow map lies: an orthographic box along the light that covers
// what casts shadows into the near part of the camera's view, no more, so that its texels are
// spent where the player looks.
#pragma once

#include <span>

#include "host/math.h"
#include "host/render/camera_view.h"

namespace crumble::host {

struct ShadowProjection {
  /// False when nothing casts a shadow into the view: the shadow pass can be skipped.
  bool valid = false;
  /// World to the light's clip space (depth -1..1).
  Mat4 worldToLightClip{1.0f};
  /// World to shadow-map coordinates: x, y, depth all in 0..1.
  Mat4 worldToShadowMap{1.0f};
  /// The larger world size of one shadow texel. [Units: world]
  float texelWorldSize = 0.0f;
};

/// Fits the shadow box for light travelling along `lightDirection`, casters with the given world
/// bounds, the part of `camera`'s view within `distance`, and a map of `mapSize` texels.
ShadowProjection FitShadowProjection(const CameraView& camera, Vec3 lightDirection, std::span<const Aabb> casters,
                                     float distance, int mapSize);

}  // namespace crumble::host
