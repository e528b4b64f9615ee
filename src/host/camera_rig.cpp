/*
 * Moves the rig towards its follow target in each LateUpdate, turns it to the look-at target and
 * copies the pose to a camera. Position comes first, since the rotation is worked out from it. The
 * placed_ flag carries over between frames: while it is false, damping is skipped.
 */
#include "host/camera_rig.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "host/camera.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble::host {

namespace {
const bool registered = RegisterComponent<CameraRig>("CameraRig", [](auto& type) {
  type.Field("Follow", &CameraRig::Follow)
      .Field("LookAt", &CameraRig::LookAt)
      .Field("DrivenCamera", &CameraRig::DrivenCamera)
      .Field("FollowOffset", &CameraRig::FollowOffset)
      .Field("LookAtOffset", &CameraRig::LookAtOffset)
      .FieldWhere(
          "Damping", &CameraRig::Damping, [](Vec3 d) { return d.x >= 0 && d.y >= 0 && d.z >= 0; },
          "three numbers of at least 0");
});

float Approach(float from, float to, float damping, float dt) {
  if (damping <= 0.0f) return to;
  // The factors of successive steps multiply, so for a still target the result does not depend on
  // frame rate: from 0 to 10 with damping 0.2, one step of 0.1 s or two of 0.05 s both reach 3.93.
  return to + (from - to) * std::exp(-dt / damping);
}
}  // namespace

Vec3 CameraRig::DesiredPosition() const {
  Transform* target = Follow.Get();
  return target ? target->Position() + FollowOffset : GetTransform().Position();
}

void CameraRig::LateUpdate() {
  Transform& self = GetTransform();
  Vec3 desired = DesiredPosition();
  Vec3 position = desired;
  if (placed_) {
    float dt = DeltaTime();
    Vec3 current = self.Position();
    for (int axis = 0; axis < 3; ++axis) position[axis] = Approach(current[axis], desired[axis], Damping[axis], dt);
  }
  placed_ = true;

  Quat rotation = self.Rotation();
  Transform* look = LookAt.Get() ? LookAt.Get() : Follow.Get();
  if (look) {
    // Aimed from the damped position, so the look-at point stays centred while the rig lags.
    Vec3 direction = look->Position() + LookAtOffset - position;
    if (glm::length(direction) > 1e-5f) {
      direction = glm::normalize(direction);
      // Straight down or up has no heading from world up: keep looking the way the rig faced.
      Vec3 up = std::fabs(direction.y) > 0.9999f ? self.Forward() : Vec3(0.0f, 1.0f, 0.0f);
      rotation = glm::quatLookAtLH(direction, up);
    }
  }
  self.SetPositionAndRotation(position, rotation);

  Camera* camera = DrivenCamera.Get() ? DrivenCamera.Get() : Camera::Main();
  // A camera on the rig's own object shares the transform that was just set.
  if (camera && &camera->GameObject() != &GameObject())
    camera->GetTransform().SetPositionAndRotation(position, rotation);
}

}  // namespace crumble::host
