/*
 * Converts world points to screen or UI coordinates, and pins off-screen points to a border. A
 * typical path projects a point, tests it with IsOnScreen, and otherwise passes it to
 * ScreenPositionToBounds with ScreenCenter and ScreenBounds.
 */
#include "util/canvas_utilities.h"

#include <cmath>

#include "host/camera.h"
#include "host/engine.h"
#include "host/ui/button.h"
#include "host/ui/rect_transform.h"
#include "host/ui/ui_group.h"

namespace crumble {

Vec3 CanvasUtilities::GetScreenPosition(const host::Camera& camera, Vec3 world) {
  return camera.WorldToScreenPoint(world);
}

// Points exactly on an edge count as off screen.
bool CanvasUtilities::IsOnScreen(Vec3 s) {
  auto& engine = host::Engine::Current();
  return s.z > 0.0f && s.x > 0.0f && s.y > 0.0f && s.x < float(engine.ScreenWidth()) &&
         s.y < float(engine.ScreenHeight());
}

Vec3 CanvasUtilities::ScreenCenter() {
  auto& engine = host::Engine::Current();
  return Vec3(float(engine.ScreenWidth()) * 0.5f, float(engine.ScreenHeight()) * 0.5f, 0.0f);
}

Vec3 CanvasUtilities::ScreenBounds(float boundsFactor) {
  auto& engine = host::Engine::Current();
  return Vec3(float(engine.ScreenWidth()) * 0.5f * boundsFactor, float(engine.ScreenHeight()) * 0.5f * boundsFactor,
              0.0f);
}

// Follows the line y = kx to the left or right border first, and switches to the top or bottom one
// if that overshoots. With c (100, 50), b (100, 50) and s (200, 250, 1), d is (100, 200) and k is
// 2. At x = 100, y would be 200, so y becomes 50 and x 25, giving (125, 100).
void CanvasUtilities::ScreenPositionToBounds(Vec3& s, float& angle, Vec3 c, Vec3 b) {
  Vec3 d = s - c;
  // Flipped before the angle is taken, so the angle matches the mirrored direction.
  if (d.z < 0.0f) d = -d;
  angle = std::atan2(d.y, d.x);
  float k = std::tan(angle);
  float x = d.x > 0.0f ? b.x : -b.x;
  float y = k * x;
  if (y > b.y || y < -b.y) {
    y = y > b.y ? b.y : -b.y;
    x = y / k;
  }
  s = Vec3(c.x + x, c.y + y, c.z);
}

Vec2 CanvasUtilities::WorldToPointInOverlayRectangle(Vec3 world, const host::ui::RectTransform& rect) {
  const host::Camera* camera = host::Camera::Main();
  if (camera == nullptr) return Vec2(0.0f);
  Vec3 screen = camera->WorldToScreenPoint(world);
  Vec2 local(0.0f);
  if (!rect.ScreenPointToLocalPoint(Vec2(screen.x, screen.y), local)) return Vec2(0.0f);
  return local;
}

// The other overloads end here, so repeated calls for one object share a group.
host::ui::UiGroup* CanvasUtilities::GetOrCreateUiGroup(host::SceneObject& object) {
  if (auto* group = object.GetComponent<host::ui::UiGroup>()) return group;
  return object.AddComponent<host::ui::UiGroup>();
}

host::ui::UiGroup* CanvasUtilities::GetOrCreateUiGroup(host::ui::Button& button) {
  return GetOrCreateUiGroup(button.GameObject());
}

host::ui::UiGroup* CanvasUtilities::GetOrCreateUiGroup(host::ui::RectTransform& rect) {
  return GetOrCreateUiGroup(rect.GameObject());
}

}  // namespace crumble
