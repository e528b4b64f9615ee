/*
 * Fades a colour over the whole display: Flash stores the colour and start time and hooks one GUI
 * callback, which asks ColorAt for the current alpha.
 */
#include "host/fx/screen_flash.h"

#include <imgui.h>

#include <algorithm>

#include "host/engine.h"
#include "host/render/render_host.h"

namespace crumble::host {

void ScreenFlash::Flash(Engine& engine, Rgba color, float alpha, float duration) {
  color_ = Rgba(Vec3(color), std::clamp(alpha, 0.0f, 1.0f));
  start_ = engine.GetClock().UnscaledTime();
  duration_ = std::max(duration, 0.0f);
  if (hooked_) return;
  RenderHost& host = RenderHostOf(engine);
  // hooked_ is still false here, so a later flash tries again.
  if (!host.HasGraphics()) return;
  hooked_ = true;
  Engine* e = &engine;
  host.OnGui.Subscribe(std::weak_ptr<const void>(alive_), [this, e] {
    Rgba c = ColorAt(e->GetClock().UnscaledTime());
    if (c.a <= 0.0f) return;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), io.DisplaySize,
                                                  ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a)));
  });
}

Rgba ScreenFlash::ColorAt(float now) const {
  if (duration_ <= 0.0f) return Rgba(Vec3(color_), 0.0f);
  float u = (now - start_) / duration_;
  if (u < 0.0f || u >= 1.0f) return Rgba(Vec3(color_), 0.0f);
  // Linear fade: alpha 0.8 over 2 seconds is 0.4 after one second.
  return Rgba(Vec3(color_), color_.a * (1.0f - u));
}

}  // namespace crumble::host
