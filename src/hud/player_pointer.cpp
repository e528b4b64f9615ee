/*
 * Creates one pointer for the player at start and moves it after the player each frame.
 */
#include "hud/player_pointer.h"

#include "character/voxel_character.h"
#include "control/character_controller_player.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/ui/rect_transform.h"
#include "hud/enemies_pointers_controller.h"
#include "hud/enemy_pointer.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<PlayerPointer>("PlayerPointer", [](auto& type) {
  type.Field("PointerTemplate", &PlayerPointer::PointerTemplate)
      .Field("PointersParent", &PlayerPointer::PointersParent);
});
}  // namespace

void PlayerPointer::Start() {
  player.Reset(host::FindObjectOfType<CharacterControllerPlayer>());
  // Without a template or a player no pointer is made, and Update then does nothing.
  if (!PointerTemplate || !player) return;
  VoxelCharacter* body = player->Voxel();
  pointer.Reset(MakePointer(*PointerTemplate, PointersParent.Get(), "YOU", body ? body->CharacterColor : Rgba(1.0f)));
}

void PlayerPointer::Update() {
  EnemyPointer* p = pointer.Get();
  // Once the pointer's object is inactive it is no longer followed, so this code does not bring it
  // back.
  if (p && player && p->GameObject().ActiveSelf()) p->Follow(*player);
}

}  // namespace crumble
