/*
 * Polls the player's body each frame and rewrites the counter text when its kill count differs
 * from the one last shown.
 */
#include "hud/kills_label.h"

#include <string>

#include "character/voxel_character.h"
#include "control/character_controller_player.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/ui/layout_group.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<KillsLabel>("KillsLabel", [](auto& type) {
  type.Field("Label", &KillsLabel::Label).Field("RebuildTarget", &KillsLabel::RebuildTarget);
});
}  // namespace

void KillsLabel::Start() {
  player = host::FindObjectOfType<CharacterControllerPlayer>();
  // Matches the initial prevCount of 0, so Update has nothing to write until the first kill.
  Show(0);
}

void KillsLabel::Update() {
  const VoxelCharacter* body = player ? player->Voxel() : nullptr;
  // Without a player or a body the last text stays.
  if (body == nullptr) return;
  int kills = body->Kills;
  if (kills == prevCount) return;
  Show(kills);
  prevCount = kills;
}

void KillsLabel::Show(int kills) {
  if (Label) Label->SetText("Kills: " + std::to_string(kills));
  if (RebuildTarget) host::ui::RebuildLayoutImmediate(*RebuildTarget);
}

}  // namespace crumble
