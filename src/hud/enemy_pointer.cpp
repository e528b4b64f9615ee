#include "hud/enemy_pointer.h"

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "host/camera.h"
#include "host/component_registry.h"
#include "host/scene_object.h"
#include "host/transform.h"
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
  if (host::ui::RectTransform* arrow = Rect.Get())
    arrow->Rotation = placement.onScreen ? 0.0f : placement.rotationDegrees;
}

void EnemyPointer::Follow(const CharacterController& participant) {
  const VoxelCharacter* body = participant.Voxel();
  if (!body) return;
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
