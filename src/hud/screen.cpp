/*
 * Shows or hides a screen by setting its group's alpha and its object's active state together.
 */
#include "hud/screen.h"

#include "host/component_registry.h"
#include "host/scene_object.h"
#include "host/ui/ui_group.h"
#include "util/canvas_utilities.h"

namespace crumble {

namespace {
const bool registered =
    host::RegisterComponent<Screen>("Screen", [](auto& type) { type.Field("group", &Screen::group); });
}  // namespace

void Screen::Awake() { Group(); }

host::ui::UiGroup* Screen::Group() {
  // Resolved on first use, so Enable and Disable also work before Awake has run.
  if (!group) group = CanvasUtilities::GetOrCreateUiGroup(GameObject());
  return group.Get();
}

void Screen::Enable() {
  Group()->Alpha = 1.0f;
  GameObject().SetActive(true);
}

void Screen::Disable() {
  Group()->Alpha = 0.0f;
  GameObject().SetActive(false);
}

}  // namespace crumble
