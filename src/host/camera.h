// A perspective camera. It looks along its object's forward axis (+z) in a left-handed world.
// The main camera is the first active camera marked `IsMain` (or, failing that, the first active
// camera). Screen positions are pixels with the origin at the bottom-left corner, y up.
// Main thread only; Main() returns a camera owned by its object (null when no camera is active),
// valid until that object is destroyed.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/view_planes.h"

namespace crumble::host {

class Camera : public Component {
 public:
  float FieldOfView = 60.0f;    // [Units: degrees, vertical] [Limit: 1..179]
  float NearClipPlane = 0.1f;   // [Units: world] [Limit: > 0]
  float FarClipPlane = 200.0f;  // [Units: world] [Limit: > NearClipPlane]
  bool IsMain = true;
  Rgba BackgroundColor{0.55f, 0.75f, 0.95f, 1.0f};

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static Camera* Main();

  float Aspect() const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  Mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }
  ViewPlanes GetViewPlanes() const { return ViewPlanes::FromViewProjection(ViewProjectionMatrix()); }

  /// x, y in screen pixels; z the distance in front of the camera along its forward axis
  /// (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// The world point at screen pixel (x, y) and distance z in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;

 private:
  bool registered_ = false;
};

}  // namespace crumble::host
