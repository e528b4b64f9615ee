// What the renderer needs of a camera: where it is and how it projects. Built from the scene's
// camera component each frame, or directly by tests and tools.
#pragma once

#include <array>

#include "host/math.h"

namespace crumble::host {

struct CameraView {
  Mat4 worldToView{1.0f};
  /// View to clip space, GL conventions (depth -1..1), left-handed view space looking along +z.
  Mat4 projection{1.0f};
  Vec3 position{0.0f};

  /// A perspective camera at `eye` looking at `target`. [Units: degrees for the vertical field]
  static CameraView LookAt(Vec3 eye, Vec3 target, float verticalFieldDegrees, float aspect, float nearPlane,
                           float farPlane, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));
  Mat4 WorldToClip() const { return projection * worldToView; }
};

/// A plane as normal . p + distance = 0, the normal pointing into the kept half-space.
struct ViewPlane {
  Vec3 normal{0.0f};
  float distance = 0.0f;
};

/// The six planes of a world-to-clip matrix (left, right, bottom, top, near, far), facing inwards.
std::array<ViewPlane, 6> ViewPlanesOf(const Mat4& worldToClip);

/// True when the box lies inside or crosses the volume bounded by the planes.
bool BoxTouchesPlanes(const std::array<ViewPlane, 6>& planes, const Aabb& box);

/// The eight corners of the part of the view volume nearer than `maxDistance` along the view
/// direction, in world space: four on the near plane, then four at the cut.
std::array<Vec3, 8> ViewVolumeCorners(const CameraView& camera, float maxDistance);

}  // namespace crumble::host
