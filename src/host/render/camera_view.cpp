#include "host/render/camera_view.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace crumble::host {

CameraView CameraView::LookAt(Vec3 eye, Vec3 target, float verticalFieldDegrees, float aspect, float nearPlane,
                              float farPlane, Vec3 up) {
  CameraView view;
  // Looking straight up or down, the usual up vector is parallel to the view: take +z instead.
  Vec3 forward = glm::normalize(target - eye);
  if (std::abs(glm::dot(forward, glm::normalize(up))) > 0.999f) up = Vec3(0.0f, 0.0f, 1.0f);
  view.worldToView = glm::lookAtLH(eye, target, up);
  view.projection = glm::perspectiveLH_NO(glm::radians(verticalFieldDegrees), aspect, nearPlane, farPlane);
  view.position = eye;
  return view;
}

std::array<ViewPlane, 6> ViewPlanesOf(const Mat4& m) {
  // Rows of the matrix; a clip-space point is inside when -w <= x, y, z <= w.
  auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  const Vec4 rows[4] = {row(0), row(1), row(2), row(3)};
  const Vec4 combos[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                          rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
  std::array<ViewPlane, 6> planes;
  for (int i = 0; i < 6; ++i) {
    Vec3 n(combos[i]);
    float length = glm::length(n);
    if (length > 0.0f) planes[size_t(i)] = {n / length, combos[i].w / length};
  }
  return planes;
}

bool BoxTouchesPlanes(const std::array<ViewPlane, 6>& planes, const Aabb& box) {
  for (const ViewPlane& p : planes) {
    // The box corner furthest along the plane's normal decides.
    float reach = glm::dot(glm::abs(p.normal), box.extents);
    if (glm::dot(p.normal, box.center) + p.distance + reach < 0.0f) return false;
  }
  return true;
}

std::array<Vec3, 8> ViewVolumeCorners(const CameraView& camera, float maxDistance) {
  Mat4 clipToView = glm::inverse(camera.projection);
  Mat4 viewToWorld = glm::inverse(camera.worldToView);
  std::array<Vec3, 8> corners;
  const Vec2 ndc[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    Vec4 nearPoint = clipToView * Vec4(ndc[i], -1.0f, 1.0f);
    Vec4 farPoint = clipToView * Vec4(ndc[i], 1.0f, 1.0f);
    Vec3 n = Vec3(nearPoint) / nearPoint.w;
    Vec3 f = Vec3(farPoint) / farPoint.w;
    // Depth is linear along each edge of the volume, perspective or not.
    float t = f.z > n.z ? std::clamp((maxDistance - n.z) / (f.z - n.z), 0.0f, 1.0f) : 1.0f;
    Vec3 cut = n + (f - n) * t;
    corners[size_t(i)] = Vec3(viewToWorld * Vec4(n, 1.0f));
    corners[size_t(i) + 4] = Vec3(viewToWorld * Vec4(cut, 1.0f));
  }
  return corners;
}

}  // namespace crumble::host
