/*
 * Runs the end of a level: headline, reveal, analytics and the table of places. Start hides the
 * groups, saves the rows' text colours and subscribes to the button and the level. The level's
 * finish event reveals the groups and sets isFinished, and from then on Update rewrites the rows
 * each frame from the level's death order. Places therefore go on settling while opponents are
 * still playing, and the last survivor gets the first row.
 */
#include "hud/game_level_results_screen.h"

#include <stdexcept>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "control/character_controller_ai.h"
#include "flow/game_level.h"
#include "flow/gameplay_controller.h"
#include "flow/player_data.h"
#include "host/analytics.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/ui/button.h"
#include "host/ui/text_label.h"
#include "host/ui/ui_group.h"
#include "hud/leaderboard_label.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<GameLevelResultsScreen>("GameLevelResultsScreen", [](auto& type) {
  type.Field("AnimationOrder", &GameLevelResultsScreen::AnimationOrder)
      .Field("ResultsLabels", &GameLevelResultsScreen::ResultsLabels)
      .Field("ResultLabelDefaultBackgroundColor", &GameLevelResultsScreen::ResultLabelDefaultBackgroundColor)
      .Field("ResultLabelPlayerBackgroundColor", &GameLevelResultsScreen::ResultLabelPlayerBackgroundColor)
      .Field("WinLabelColor", &GameLevelResultsScreen::WinLabelColor)
      .Field("LooseLabelColor", &GameLevelResultsScreen::LooseLabelColor)
      .Field("ResultLabel", &GameLevelResultsScreen::ResultLabel)
      .Field("ContinueButton", &GameLevelResultsScreen::ContinueButton);
});

bool EndsWith(const std::string& text, const char* tail) {
  std::string t(tail);
  // The size is compared first, because the subtraction would wrap around for a text shorter than
  // the tail.
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

std::string GameLevelResultsScreen::GetOrdinalSuffix(int num) {
  std::string text = std::to_string(num);
  // The teens must come before the single digits: 11 and 112 take "th", while 21 takes "st" and
  // 102 takes "nd".
  if (EndsWith(text, "11") || EndsWith(text, "12") || EndsWith(text, "13")) return "th";
  if (EndsWith(text, "1")) return "st";
  if (EndsWith(text, "2")) return "nd";
  if (EndsWith(text, "3")) return "rd";
  return "th";
}

void GameLevelResultsScreen::Start() {
  level = host::FindObjectOfType<GameLevel>();
  if (!level)
    throw std::invalid_argument("GameLevelResultsScreen \"" + GameObject().Name() + "\": the scene has no GameLevel");
  for (const auto& group : AnimationOrder)
    if (group) {
      group->Alpha = 0.0f;
      // At zero alpha the groups cannot be seen, so they must not catch input meant for the game
      // either.
      group->BlocksInput = false;
    }
  authoredTextColors.clear();
  // Every row adds an entry, even a missing one, so that FillRow can use the same index for both
  // lists. The colours are saved here, before FillRow overwrites any.
  for (const auto& row : ResultsLabels)
    authoredTextColors.push_back(row && row->Label ? row->Label->Color : Rgba(1.0f));
  if (ContinueButton) ContinueButton->OnClick.Subscribe(GetLifetime(), [this] { ContinueButtonOnClick(); });
  level->OnLevelFinished.Subscribe(GetLifetime(), [this](bool won) { LevelOnOnLevelFinished(won); });
}

void GameLevelResultsScreen::ContinueButtonOnClick() {
  if (auto* controller = host::FindObjectOfType<GameplayController>()) controller->LoadMainMenu();
  // The button goes away with the first click, so the menu is not requested again while it loads.
  if (ContinueButton) ContinueButton->GameObject().SetActive(false);
}

void GameLevelResultsScreen::LevelOnOnLevelFinished(bool won) {
  if (ResultLabel) {
    ResultLabel->SetText(won ? "YOU WON!" : "TRY AGAIN...");
    ResultLabel->Color = won ? WinLabelColor : LooseLabelColor;
  }
  for (size_t i = 0; i < AnimationOrder.size(); ++i) {
    host::ui::UiGroup* group = AnimationOrder[i].Get();
    if (group == nullptr) continue;
    // The start is staggered by index: the group at index 2 waits 2 × RevealSeconds, the time the
    // two before it take. An empty entry keeps its slot as a pause. Input is blocked at once, not
    // when the fade ends.
    group->FadeAlpha(1.0f, RevealSeconds, {}, float(i) * RevealSeconds);
    group->BlocksInput = true;
  }
  isFinished = true;
  // A repeated finish event refreshes the headline and the reveal, but the outcome is reported
  // once.
  if (outcomeReported) return;
  outcomeReported = true;
  host::Analytics& analytics = GameObject().GetEngine().GetAnalytics();
  if (won)
    analytics.LevelCompleted("");
  else
    analytics.LevelFailed("");
}

void GameLevelResultsScreen::Update() {
  if (!isFinished || !level) return;
  const auto& deaths = level->DeathOrder();
  size_t n = ResultsLabels.size();
  size_t j = 0;
  // Fills from the bottom up, as the first to die takes the last place. With 4 rows and 2 deaths,
  // deaths[0] gets row 3 as 4th, deaths[1] gets row 2 as 3rd, and rows 1 and 0 say that play goes
  // on. Testing k before decrementing it lets the unsigned index stop at 0.
  for (size_t k = n; k-- > 0;) {
    if (j < deaths.size()) {
      if (CharacterController* dead = deaths[j].Get()) FillRow(k, int(k) + 1, *dead);
      // Advances even when the participant is gone, so the later deaths keep their places; that
      // row keeps its earlier text.
      ++j;
    } else if (LeaderboardLabel* row = ResultsLabels[k].Get(); row && row->Label) {
      row->Label->SetText("STILL PLAYING...");
    }
  }
  const auto& characters = level->Characters();
  // Goes on only when all but one have died, such as 3 deaths among 4. The survivor then replaces
  // the text the loop above has just put in row 0.
  if (characters.size() != deaths.size() + 1) return;
  if (n == 0) {
    // Nowhere to show the winner: say so once, show nothing.
    if (!emptyRowsReported) host::LogDebug("GameLevelResultsScreen: no ResultsLabels to show the last participant in");
    emptyRowsReported = true;
    return;
  }
  for (const auto& c : characters)
    if (c && c->Voxel() && !c->Voxel()->IsDestroyed()) {
      FillRow(0, 1, *c);
      break;
    }
}

// Writes one row, for example "2nd 35pts " followed by the name. The index must be within
// ResultsLabels and counts from 0, while place counts from 1.
void GameLevelResultsScreen::FillRow(size_t index, int place, CharacterController& character) {
  LeaderboardLabel* row = ResultsLabels[index].Get();
  const VoxelCharacter* body = character.Voxel();
  if (row == nullptr || body == nullptr) return;
  const PlayerData* data = character.GetComponent<PlayerData>();
  // The controller's type tells opponents from the player; PlayerData supplies just the name,
  // which stays blank without it.
  bool opponent = dynamic_cast<CharacterControllerAi*>(&character) != nullptr;
  if (row->Label) {
    row->Label->SetText(std::to_string(place) + GetOrdinalSuffix(place) + " " + std::to_string(body->Points) + "pts " +
                        (data ? data->PlayerName : std::string()));
    // Opponents are written in their body's colour, the player in the colour the row was authored
    // with.
    row->Label->Color = opponent ? body->CharacterColor : authoredTextColors[index];
  }
  if (row->LabelBackground)
    row->LabelBackground->Color = opponent ? ResultLabelDefaultBackgroundColor : ResultLabelPlayerBackgroundColor;
}

}  // namespace crumble
