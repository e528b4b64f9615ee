/*
 * Ranks a level's living participants by points and writes them into a fixed set of rows. Start
 * makes the rows once, as hidden copies of the template; Update then only counts time and calls
 * UpdateLeaderboard, which sorts a copy of the level's list, hides the rows and shows again those
 * it fills. Rank and row are counted separately, so the player can stand in the last row with a
 * rank far below it. Start has to run first, since it finds the level and makes the rows.
 */
#include "hud/leaderboard.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "control/character_controller_ai.h"
#include "flow/game_level.h"
#include "flow/player_data.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/ui/layout_group.h"
#include "hud/leaderboard_label.h"

namespace crumble {

namespace {
const bool labelRegistered = host::RegisterComponent<LeaderboardLabel>("LeaderboardLabel", [](auto& type) {
  type.Field("LabelBackground", &LeaderboardLabel::LabelBackground)
      .Field("Rectanble", &LeaderboardLabel::Rectanble)
      .Field("Label", &LeaderboardLabel::Label);
});
const bool registered = host::RegisterComponent<Leaderboard>("Leaderboard", [](auto& type) {
  type.Field("LabelTemplate", &Leaderboard::LabelTemplate)
      .Field("LabelsParent", &Leaderboard::LabelsParent)
      .Field("DefaultLabelBackgroundColor", &Leaderboard::DefaultLabelBackgroundColor);
});

// A missing character or body counts as -1 points, which sorts it below a body with 0;
// UpdateLeaderboard skips such entries later.
int PointsOf(const host::Ref<CharacterController>& c) {
  const VoxelCharacter* body = c ? c->Voxel() : nullptr;
  return body ? body->Points : -1;
}
}  // namespace

void Leaderboard::Start() {
  std::string who = "Leaderboard \"" + GameObject().Name() + "\": ";
  if (!LabelTemplate || !LabelsParent) throw std::invalid_argument(who + "LabelTemplate and LabelsParent must be set");
  host::SceneObject& rowTemplate = LabelTemplate->GameObject();
  // The template itself is never shown, only its copies, and these stay inactive until an update
  // fills them.
  rowTemplate.SetActive(false);
  level = host::FindObjectOfType<GameLevel>();
  for (auto& row : labels) {
    host::SceneObject* copy = host::InstantiateCopy(rowTemplate, &LabelsParent->GameObject());
    if (copy == nullptr) throw std::invalid_argument(who + "LabelTemplate must be a template instance, to be copied");
    row = copy->GetComponent<LeaderboardLabel>();
    if (!row) throw std::invalid_argument(who + "the copy of LabelTemplate has no LeaderboardLabel at its root");
    copy->SetActive(false);
  }
}

void Leaderboard::Update() {
  timer += host::DeltaTime();
  if (timer < UpdateInterval) return;
  // Restarts from zero rather than carrying the excess over, so the gap between updates is the
  // interval or slightly longer: a sum of 1.02 s drops the 0.02 s.
  timer = 0.0f;
  UpdateLeaderboard();
}

PlayerData* Leaderboard::DataOf(CharacterController& character) {
  auto it = datas.find(&character);
  // A cached reference that has become empty is not trusted: the component is looked up again and
  // the entry replaced. A null result is therefore also searched for again on the next call.
  if (it != datas.end() && it->second) return it->second.Get();
  PlayerData* data = character.GetComponent<PlayerData>();
  datas[&character] = data;
  return data;
}

void Leaderboard::UpdateLeaderboard() {
  if (!level) return;
  std::vector<host::Ref<CharacterController>> sorted = level->Characters();
  // The stable sort leaves participants with equal points in the level's own order, so ties are
  // not shuffled by the sort.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return PointsOf(a) > PointsOf(b); });
  for (auto& row : labels)
    if (row) row->GameObject().SetActive(false);

  int rank = 0;
  int slot = 0;
  for (const auto& entry : sorted) {
    if (slot >= RowCount) break;
    CharacterController* character = entry.Get();
    const VoxelCharacter* body = character ? character->Voxel() : nullptr;
    if (body == nullptr || body->IsDestroyed()) continue;
    PlayerData* data = DataOf(*character);
    // Every participant carries a PlayerData; one without has no name to show and is left out.
    if (data == nullptr) continue;
    // Counted before the opponent check below, so opponents without a row still push the player's
    // rank down. With the player sixth, opponents 1 to 3 fill slots 0 to 2, the fourth and fifth
    // only raise the rank, and the player lands in slot 3 as "6 - ...".
    ++rank;
    bool opponent = dynamic_cast<CharacterControllerAi*>(character) != nullptr;
    // The last row is kept for the player.
    if (opponent && slot >= RowCount - 1) continue;
    LeaderboardLabel* row = labels[size_t(slot)].Get();
    ++slot;
    if (row == nullptr) continue;
    row->GameObject().SetActive(true);
    if (row->Label) {
      row->Label->SetText(std::to_string(rank) + " - " + std::to_string(body->Points) + "pts " + data->PlayerName);
      // Opponents get their body colour as text on the default background; the player's row is the
      // reverse, white text on the body colour.
      row->Label->Color = opponent ? body->CharacterColor : Rgba(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (row->LabelBackground)
      row->LabelBackground->Color = opponent ? DefaultLabelBackgroundColor : body->CharacterColor;
  }
  if (LabelsParent) host::ui::RebuildLayoutImmediate(*LabelsParent);
}

}  // namespace crumble
