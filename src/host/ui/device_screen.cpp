/*
 * Reports the screen size and safe area in pixels, and parses the text form of an emulated area.
 * The emulated area is kept as a service on the engine and clipped at each query, so it follows
 * later changes of screen size.
 */
#include "host/ui/device_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "host/engine.h"

namespace crumble::host::ui {

Vec2 DeviceScreen::Size(Engine& engine) { return Vec2(float(engine.ScreenWidth()), float(engine.ScreenHeight())); }

Rect DeviceScreen::SafeArea(Engine& engine) {
  Vec2 size = Size(engine);
  const DeviceScreen* screen = engine.FindService<DeviceScreen>();
  if (screen == nullptr || !screen->emulated) return Rect{Vec2(0.0f), size};
  // Clamps both corners rather than the size: on a 1000 x 2000 screen, an area at 0,100 sized 1200
  // x 1800 becomes 1000 x 1800.
  Vec2 lo = glm::clamp(screen->emulated->min, Vec2(0.0f), size);
  Vec2 hi = glm::clamp(screen->emulated->Max(), Vec2(0.0f), size);
  return Rect{lo, hi - lo};
}

void DeviceScreen::EmulateSafeArea(Engine& engine, std::optional<Rect> area) {
  engine.Service<DeviceScreen>().emulated = area;
}

std::optional<Rect> DeviceScreen::ParseSafeArea(const std::string& text, std::string& error) {
  std::vector<float> values;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    char* end = nullptr;
    float v = std::strtof(part.c_str(), &end);
    // The whole part must be consumed, so "12px" fails, and the finite check turns away "nan" and
    // "inf", which strtof accepts.
    if (part.empty() || end == part.c_str() || *end != '\0' || !std::isfinite(v)) {
      error = "\"" + part + "\" is not a number";
      return std::nullopt;
    }
    values.push_back(v);
  }
  if (values.size() != 4) {
    error = "expected X,Y,W,H (four numbers), found " + std::to_string(values.size());
    return std::nullopt;
  }
  if (values[0] < 0.0f || values[1] < 0.0f || !(values[2] > 0.0f) || !(values[3] > 0.0f)) {
    error = "X and Y must be 0 or more, W and H more than 0";
    return std::nullopt;
  }
  constexpr float limit = 16384.0f;
  if (*std::max_element(values.begin(), values.end()) > limit) {
    error = "values above " + std::to_string(int(limit)) + " pixels";
    return std::nullopt;
  }
  return Rect{Vec2(values[0], values[1]), Vec2(values[2], values[3])};
}

}  // namespace crumble::host::ui
