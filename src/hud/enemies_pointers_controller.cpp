/*
 * Gives the opponents their pointers and keeps them moving. Start makes the list once, so an
 * opponent added to the scene later gets no pointer; Update then passes each opponent's controller
 * to its pointer's Follow. Both sides of a pair are Refs, fetched and tested again every frame.
 */
#include "hud/enemies_pointers_controller.h"

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "flow/player_data.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/ui/rect_transform.h"
#include "hud/enemy_pointer.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<EnemiesPointersController>("EnemiesPointersController", [](auto& type) {
  type.Field("PointerTemplate", &EnemiesPointersController::PointerTemplate)
      .Field("PointersParent", &EnemiesPointersController::PointersParent);
});
}  // namespace

EnemyPointer* MakePointer(const host::ObjectTemplate& pointerTemplate, host::ui::RectTransform* parent,
                          const std::string& name, Rgba color) {
  host::SceneObject* copy = host::Instantiate(pointerTemplate, parent ? &parent->GameObject() : nullptr);
  if (!copy) return nullptr;
  // Makes the copy visible even when the template is authored inactive.
  copy->SetActive(true);
  auto* pointer = copy->GetComponentInChildren<EnemyPointer>(true);
  if (pointer) pointer->Setup(name, color);
  return pointer;
}

void EnemiesPointersController::Start() {
  if (!PointerTemplate) return;
  for (PlayerDataAi* opponent : host::FindObjectsOfType<PlayerDataAi>()) {
    CharacterController* controller = opponent->PlayerCharacter.Get();
    VoxelCharacter* body = controller ? controller->Voxel() : nullptr;
    // An opponent without a body gets a white pointer.
    Rgba color = body ? body->CharacterColor : Rgba(1.0f);
    // Opponents whose copy yields no pointer are left out, so the list can be shorter than the
    // number of opponents and must not be matched to them by index.
    if (EnemyPointer* pointer = MakePointer(*PointerTemplate, PointersParent.Get(), opponent->PlayerName, color))
      pointers.emplace_back(host::Ref<PlayerDataAi>(opponent), host::Ref<EnemyPointer>(pointer));
  }
}

void EnemiesPointersController::Update() {
  for (auto& [opponent, pointer] : pointers) {
    EnemyPointer* p = pointer.Get();
    PlayerDataAi* o = opponent.Get();
    // This is what makes hiding final: EnemyPointer deactivates its own object once the body is
    // destroyed, and nothing here follows or reactivates it afterwards.
    if (!p || !p->GameObject().ActiveSelf()) continue;
    CharacterController* controller = o ? o->PlayerCharacter.Get() : nullptr;
    if (controller) p->Follow(*controller);
  }
}

}  // namespace crumble
