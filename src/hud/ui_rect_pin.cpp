/*
 * Moves a target rectangle so that it tracks a world point. Start finds the target's parent
 * rectangle once and LateUpdate converts the point into it every frame, so Target has to be set
 * before Start and keep its parent afterwards.
 */
#include "hud/ui_rect_pin.h"

#include "host/component_registry.h"
#include "host/scene_object.h"
#include "util/canvas_utilities.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<UiRectPin>("UiRectPin", [](auto& type) {
  type.Field("PinTo", &UiRectPin::PinTo).Field("Offset", &UiRectPin::Offset).Field("Target", &UiRectPin::Target);
});
}  // namespace

void UiRectPin::Start() {
  // A target without a parent rectangle leaves targetParent empty, and LateUpdate then does
  // nothing.
  if (host::ui::RectTransform* target = Target.Get())
    if (host::SceneObject* parent = target->GameObject().Parent())
      targetParent = parent->GetComponent<host::ui::RectTransform>();
}

void UiRectPin::LateUpdate() {
  host::ui::RectTransform* target = Target.Get();
  host::ui::RectTransform* parent = targetParent.Get();
  host::Transform* pin = PinTo.Get();
  // Nothing to follow or nothing to move (the pinned object went with its scene): stay put.
  if (target == nullptr || parent == nullptr || pin == nullptr) return;
  target->AnchoredPosition = CanvasUtilities::WorldToPointInOverlayRectangle(pin->Position(), *parent) + Offset;
}

}  // namespace crumble
