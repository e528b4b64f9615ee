/*
 * Compares the safe area and screen size with the last applied ones each frame and converts a
 * changed area into anchors.
 */
#include "hud/safe_area_setter.h"

#include <algorithm>

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/ui/device_screen.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<SafeAreaSetter>("SafeAreaSetter");
}  // namespace

void SafeAreaSetter::Start() { rect = GetComponent<host::ui::RectTransform>(); }

void SafeAreaSetter::Update() {
  host::Engine& engine = GameObject().GetEngine();
  host::ui::Rect area = host::ui::DeviceScreen::SafeArea(engine);
  if (area != lastSafeArea || host::ui::DeviceScreen::Size(engine) != lastScreenSize) ApplySafeArea(area);
}

void SafeAreaSetter::ApplySafeArea(host::ui::Rect area) {
  if (host::ui::RectTransform* target = rect.Get()) {
    host::Engine& engine = GameObject().GetEngine();
    // At least 1, so a zero-sized window cannot cause a division by zero.
    float w = float(std::max(1, engine.ScreenWidth())), h = float(std::max(1, engine.ScreenHeight()));
    // On a screen 2000 pixels high, an area starting at y = 100 and 1800 high gives anchors 0.05
    // and 0.95.
    target->AnchorMin = Vec2(area.min.x / w, area.min.y / h);
    target->AnchorMax = Vec2((area.min.x + area.size.x) / w, (area.min.y + area.size.y) / h);
  }
  lastSafeArea = area;
  lastScreenSize = host::ui::DeviceScreen::Size(GameObject().GetEngine());
}

}  // namespace crumble
