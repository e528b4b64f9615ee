/*
 * Turns a computed placement into the widget's position, arrow angle and name position. Follow
 * obtains the placement for a participant and hands it to Apply, which moves the whole pointer
 * first and corrects the name last, because the name's corners must be measured where the pointer
 * now stands.
 */
#include "hud/enemy_pointer.h"

#include <algorithm>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "host/camera.h"
#include "host/component_registry.h"
#include "host/scene_object.h"
#include "host/transform.h"
#include "host/ui/device_screen.h"
#include "host/ui/image.h"
#include "host/ui/rect_transform.h"
#include "host/ui/text_label.h"
#include "hud/pointer_placement.h"
#include "hud/screen_placement.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<EnemyPointer>("EnemyPointer", [](auto& type) {
  type.Field("Rect", &EnemyPointer::Rect).Field("Pointer", &EnemyPointer::Pointer).Field("Label", &EnemyPointer::Label);
});
}  // namespace

void EnemyPointer::Setup(const std::string& name, Rgba color) {
  if (host::ui::TextLabel* label = Label.Get()) {
    label->SetText(name);
    label->Color = color;
  }
  if (host::ui::Image* arrow = Pointer.Get()) arrow->Color = color;
}

void EnemyPointer::Apply(const PointerPlacement& placement) {
  if (placement.hidden) {
    GameObject().SetActive(false);
    return;
  }
  if (auto* own = GetComponent<host::ui::RectTransform>()) MoveToScreenPoint(*own, Vec2(placement.screen));
  // The angle is set back to 0 on screen, or the arrow would keep its slant from the border.
  if (host::ui::RectTransform* arrow = Rect.Get())
    arrow->Rotation = placement.onScreen ? 0.0f : placement.rotationDegrees;
  KeepLabelOnScreen();
}

void EnemyPointer::KeepLabelOnScreen() {
  host::ui::TextLabel* label = Label.Get();
  auto* rect = label ? label->GetComponent<host::ui::RectTransform>() : nullptr;
  if (!rect) return;
  // Stored once, before the first shift. Each call starts again from this place, so shifts do not
  // add up from frame to frame and the name returns home when there is room.
  if (!labelHome) labelHome = rect->AnchoredPosition;
  rect->AnchoredPosition = *labelHome;
  Vec2 corners[4];
  rect->GetScreenCorners(corners);
  // Taking the extremes of all four corners makes the box independent of their order.
  Vec2 lo = corners[0], hi = corners[0];
  for (Vec2 c : corners) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  Vec2 screen = host::ui::DeviceScreen::Size(GameObject().GetEngine());
  // Per axis: pushed back in from the side it leaves by; a name wider than the screen keeps its
  // start in view.
  auto shiftOf = [](float low, float high, float size) {
    if (low < 0.0f) return -low;
    // On a screen 1000 wide, a name from 950 to 1040 moves by -40. One from 100 to 1200 cannot
    // fit: the larger of -200 and -100 is taken, which puts its start at 0.
    if (high > size) return std::max(size - high, -low);
    return 0.0f;
  };
  Vec2 shift(shiftOf(lo.x, hi.x, screen.x), shiftOf(lo.y, hi.y, screen.y));
  // The shift is in screen units, so it is added to the rectangle's origin as mapped to the
  // screen, not to the anchored position.
  if (shift != Vec2(0.0f)) MoveToScreenPoint(*rect, rect->LocalToScreen().Apply(Vec2(0.0f)) + shift);
}

void EnemyPointer::Follow(const CharacterController& participant) {
  const VoxelCharacter* body = participant.Voxel();
  if (!body) return;
  // Tested before the camera and the data, so that a pointer hides after a death even when either
  // is missing.
  if (body->IsDestroyed()) {
    Apply(PointerPlacement{true});
    return;
  }
  const host::Camera* camera = host::Camera::Main();
  const VoxelCharacterData* data = body->Data();
  if (!camera || !data) return;
  Apply(PlacePointer(*camera, participant.GetTransform().Position(), data->CharacterSize(), false));
}

}  // namespace crumble
