// A follow camera rig (a "virtual camera"): it trails a target at a follow offset, each world axis
// damped on its own, looks at the target, and hands its pose to the camera it drives late in each
// frame, after everything that moves the target has run.
//
// The offset is in world axes, not the target's: a body that turns as it walks does not swing the
// camera around, so the screen's directions stay put while the player steers by them.
//
// Damping is the time constant of an exponential approach on each axis: after that many seconds
// the rig has closed about 63% of the way to where it should be; 0 follows rigidly. The first
// frame places the rig exactly.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host {

class Camera;
class Transform;

class CameraRig : public Component {
 public:
  /// What the rig trails; none: it stays where it is.
  Ref<Transform> Follow;
  /// What it looks at; none: the followed target.
  Ref<Transform> LookAt;
  /// The camera it drives; none: the main camera.
  Ref<Camera> DrivenCamera;
  /// Where the rig sits from the target, in world axes. [Units: world]
  Vec3 FollowOffset{0.0f, 5.0f, -4.0f};
  /// Per-axis damping of the follow. [Units: s] [Limit: >= 0]
  Vec3 Damping{0.2f, 0.4f, 0.2f};
  /// The point looked at, from the look-at target, in world axes. [Units: world]
  Vec3 LookAtOffset{0.0f};

  Vec3 GetFollowOffset() const { return FollowOffset; }
  void SetFollowOffset(Vec3 offset) { FollowOffset = offset; }
  /// Where the rig would sit with no damping.
  Vec3 DesiredPosition() const;
  /// The next LateUpdate places the rig exactly, without damping.
  void SnapNextFrame() { placed_ = false; }

  void LateUpdate() override;

 private:
  bool placed_ = false;
};

}  // namespace crumble::host
