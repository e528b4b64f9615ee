/*
 * Turns a camera's fields and its object's placement into view and projection matrices, and
 * converts points between world and screen. Enabling adds the camera to the engine's list, which
 * Main searches in order; disabling takes it out. Both conversions use the distance along the
 * forward axis as z, so one undoes the other.
 */
#include "host/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "host/component_registry.h"
#include "host/engine.h"

namespace crumble::host {

namespace {
const bool registered = RegisterComponent<Camera>("Camera", [](auto& type) {
  type.Field("FieldOfView", &Camera::FieldOfView, Between(1, 179))
      .Field("NearClipPlane", &Camera::NearClipPlane, Above(0).AtMost(1e6))
      .Field("FarClipPlane", &Camera::FarClipPlane, Above(0).AtMost(1e7))
      .Field("IsMain", &Camera::IsMain)
      .Field("BackgroundColor", &Camera::BackgroundColor, Between(0, 1))
      .Check([](const Camera& camera, ReadContext& ctx) {
        // Negated so that a NaN fails too; equal planes are refused because the projection divides
        // by their difference.
        if (!(camera.FarClipPlane > camera.NearClipPlane))
          ctx.Fail("FarClipPlane (" + NumberText(camera.FarClipPlane) + ") must be beyond NearClipPlane (" +
                   NumberText(camera.NearClipPlane) + ")");
      });
});
}  // namespace

void Camera::OnEnable() {
  GameObject().GetEngine().RegisterCamera(this);
  registered_ = true;
}

void Camera::OnDisable() {
  GameObject().GetEngine().UnregisterCamera(this);
  registered_ = false;
}

void Camera::OnDestroy() {
  // OnDisable clears the flag, so a camera already taken out of the list is not removed twice.
  if (registered_) GameObject().GetEngine().UnregisterCamera(this);
}

Camera* Camera::Main() {
  Engine& engine = Engine::Current();
  Camera* first = nullptr;
  for (Camera* c : engine.Cameras()) {
    if (!c->IsActiveAndEnabled()) continue;
    if (c->IsMain) return c;
    if (!first) first = c;
  }
  return first;
}

float Camera::Aspect() const {
  Engine& engine = GameObject().GetEngine();
  return float(engine.ScreenWidth()) / float(std::max(1, engine.ScreenHeight()));
}

Mat4 Camera::ViewMatrix() const {
  // The inverse of the camera's placement without scale.
  const Transform& t = GetTransform();
  // The object's scale would otherwise stretch the view.
  Mat4 placement = Trs(t.Position(), t.Rotation(), Vec3(1.0f));
  return glm::inverse(placement);
}

Mat4 Camera::ProjectionMatrix() const {
  return glm::perspectiveLH_NO(glm::radians(FieldOfView), Aspect(), NearClipPlane, FarClipPlane);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Engine& engine = GameObject().GetEngine();
  Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
  Vec4 clip = ProjectionMatrix() * view;
  float w = clip.w;
  // w equals the view depth and is 0 in the camera's own plane; behind it w is negative and
  // mirrors x and y, so callers should check z.
  if (std::abs(w) < 1e-12f) w = 1e-12f;
  Vec3 ndc = Vec3(clip) / w;
  float x = (ndc.x * 0.5f + 0.5f) * float(engine.ScreenWidth());
  float y = (ndc.y * 0.5f + 0.5f) * float(engine.ScreenHeight());
  return Vec3(x, y, view.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Engine& engine = GameObject().GetEngine();
  float ndcX = screen.x / float(engine.ScreenWidth()) * 2.0f - 1.0f;
  float ndcY = screen.y / float(engine.ScreenHeight()) * 2.0f - 1.0f;
  float tanHalf = std::tan(glm::radians(FieldOfView) * 0.5f);
  // Undoes the projection at the given depth: with a 60 degree view tanHalf is 0.577, so the top
  // edge at z = 10 lies 5.77 above the axis.
  Vec3 local(ndcX * tanHalf * Aspect() * screen.z, ndcY * tanHalf * screen.z, screen.z);
  const Transform& t = GetTransform();
  return t.Position() + t.Rotation() * local;
}

}  // namespace crumble::host
