/*
 * Checks that the results screen places participants by the order in which they die, filling rows
 * from the bottom and giving the first row to the last one alive. A test adds participants through
 * the fixture, builds the screen, then kills participants one by one and reads back the row texts,
 * the headline and the analytics events. In these tests the screen finishes when the player dies
 * or is the only one left. Participants exist before the screen's first frame, and kills come
 * after it.
 */
#include "hud/game_level_results_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/analytics.h"
#include "host/ui/button.h"
#include "host/ui/text_label.h"
#include "host/ui/ui_group.h"
#include "hud_fixture.h"

namespace crumble {
namespace {

// The last digit picks the suffix unless the last two digits are 11, 12 or 13: 21 gives "st" and
// 101 gives "st", but 11 and 111 give "th". Zero also takes "th".
TEST(OrdinalSuffix, FollowsTheNumbersLastDigits) {
  const std::pair<int, const char*> cases[] = {{1, "st"},   {2, "nd"},   {3, "rd"},   {4, "th"},  {11, "th"},
                                               {12, "th"},  {13, "th"},  {21, "st"},  {22, "nd"}, {23, "rd"},
                                               {111, "th"}, {112, "th"}, {101, "st"}, {0, "th"}};
  for (auto [number, suffix] : cases) EXPECT_EQ(GameLevelResultsScreen::GetOrdinalSuffix(number), suffix) << number;
}

class ResultsScreenTest : public testing::HudFixture {
 protected:
  // Builds the screen and fills its panels, rows and headline before running one frame, so that
  // frame already finds them in place. Passing zero rows or panels leaves that list empty.
  void MakeScreen(int rows, int panels = 2) {
    host::SceneObject* object = engine.CreateObject("Results", canvas);
    screen = object->AddComponent<GameLevelResultsScreen>();
    for (int i = 0; i < panels; ++i) {
      auto* group = engine.CreateObject("Panel", object)->AddComponent<host::ui::UiGroup>();
      screen->AnimationOrder.emplace_back(group);
    }
    for (int i = 0; i < rows; ++i) {
      LeaderboardLabel* row = MakeRow("Place " + std::to_string(i + 1), object);
      // Grey is neither the red nor the blue of the fixture's participants, so a test can tell a
      // row whose text colour was left alone from one that was recoloured.
      row->Label->Color = Rgba(0.5f, 0.5f, 0.5f, 1.0f);
      screen->ResultsLabels.emplace_back(row);
    }
    screen->ResultLabel = engine.CreateObject("Headline", object)->AddComponent<host::ui::TextLabel>();
    Frames(1);
  }

  std::vector<std::string> Rows() {
    std::vector<std::string> texts;
    for (const auto& row : screen->ResultsLabels) texts.push_back(row->Label->Text());
    return texts;
  }

  // Counts events by exact name over the engine's whole report, so an event sent twice shows up as
  // 2 and one never sent as 0.
  int Reported(const std::string& event) {
    const auto& events = engine.GetAnalytics().Reported();
    return int(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.event == event; }));
  }

  GameLevelResultsScreen* screen = nullptr;
};

// Six participants share four rows. The player dies first, which would be sixth place, yet is
// shown in the bottom row as 4th; the next deaths, Cy, Ace and Ed, take rows 3, 2 and 1.
TEST_F(ResultsScreenTest, AfterThePlayersEarlyDeathTheRowsFillUpwardsAsOpponentsDie) {
  CharacterController* player = AddParticipant(true, "YOU", 3);
  std::vector<CharacterController*> opponents;
  for (const char* name : {"Ace", "Bo", "Cy", "Di", "Ed"}) opponents.push_back(AddParticipant(false, name, 7));
  MakeScreen(4);
  EXPECT_FALSE(screen->IsFinished());

  KillAndWait(player);
  ASSERT_TRUE(screen->IsFinished());
  EXPECT_EQ(screen->ResultLabel->Text(), "TRY AGAIN...");
  EXPECT_EQ(screen->ResultLabel->Color, screen->LooseLabelColor);
  const std::string still = "STILL PLAYING...";
  EXPECT_EQ(Rows(), (std::vector<std::string>{still, still, still, "4th 3pts YOU"}));
  EXPECT_EQ(screen->ResultsLabels[3]->Label->Color, Rgba(0.5f, 0.5f, 0.5f, 1.0f))
      << "the player's row keeps its colour";
  EXPECT_EQ(screen->ResultsLabels[3]->LabelBackground->Color, screen->ResultLabelPlayerBackgroundColor);

  KillAndWait(opponents[2]);
  EXPECT_EQ(Rows(), (std::vector<std::string>{still, still, "3rd 7pts Cy", "4th 3pts YOU"}));
  EXPECT_EQ(screen->ResultsLabels[2]->Label->Color, Rgba(1, 0, 0, 1)) << "an opponent's row in its colour";
  EXPECT_EQ(screen->ResultsLabels[2]->LabelBackground->Color, screen->ResultLabelDefaultBackgroundColor);
  KillAndWait(opponents[0]);
  KillAndWait(opponents[4]);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1st 7pts Ed", "2nd 7pts Ace", "3rd 7pts Cy", "4th 3pts YOU"}))
      << "deaths beyond the rows are not shown";
  // Bo's death leaves only Di alive. The rows are already full, so Bo gets none, while Di as
  // survivor replaces Ed in the first row.
  KillAndWait(opponents[1]);
  EXPECT_EQ(Rows()[0], "1st 7pts Di") << "the last one standing takes the first row";

  EXPECT_EQ(Reported("level failed"), 1) << "later finishes replay the screen, not the report";
  EXPECT_EQ(Reported("level completed"), 0);
}

TEST_F(ResultsScreenTest, APlayerWhoOutlastsThreeOpponentsTakesFirstPlace) {
  CharacterController* player = AddParticipant(true, "YOU", 12);
  std::vector<CharacterController*> opponents;
  for (const char* name : {"Ace", "Bo", "Cy"}) opponents.push_back(AddParticipant(false, name, 4));
  MakeScreen(4);
  // The kill order Bo, Cy, Ace differs from the order of adding, so the expected rows can only
  // come from the deaths: Bo 4th, Cy 3rd, Ace 2nd.
  for (CharacterController* c : {opponents[1], opponents[2], opponents[0]}) KillAndWait(c);
  ASSERT_FALSE(player->Voxel()->IsDestroyed());
  EXPECT_EQ(screen->ResultLabel->Text(), "YOU WON!");
  EXPECT_EQ(screen->ResultLabel->Color, screen->WinLabelColor);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1st 12pts YOU", "2nd 4pts Ace", "3rd 4pts Cy", "4th 4pts Bo"}));
  EXPECT_EQ(Reported("level completed"), 1);
}

TEST_F(ResultsScreenTest, PanelsStayInertUntilTheFinishThenBlockAndAppearOneAfterAnother) {
  CharacterController* player = AddParticipant(true, "YOU");
  AddParticipant(false, "Ace");
  AddParticipant(false, "Bo");
  MakeScreen(3);
  for (const auto& group : screen->AnimationOrder) {
    EXPECT_EQ(group->Alpha, 0.0f);
    EXPECT_FALSE(group->BlocksInput);
  }
  // Two opponents are still alive, so it is the player's death that finishes the level. The loop
  // then stops on the first finished frame, before the panels have had time to fade in.
  player->Kill(0.125f);
  while (!screen->IsFinished()) Frames(1);
  EXPECT_TRUE(screen->AnimationOrder[0]->BlocksInput);
  EXPECT_TRUE(screen->AnimationOrder[1]->BlocksInput) << "at once, before it shows";
  Frames(16);  // a quarter second and a frame
  EXPECT_EQ(screen->AnimationOrder[0]->Alpha, 1.0f);
  // With a quarter second for a panel, the second one has had about one frame by now, roughly 1/15
  // of its fade. The bound of 0.2 leaves room for that but fails if both panels fade together.
  EXPECT_LT(screen->AnimationOrder[1]->Alpha, 0.2f);
  Frames(17);
  EXPECT_EQ(screen->AnimationOrder[1]->Alpha, 1.0f);
}

// The survivor would normally be written into the first row, which does not exist here. The
// headline must still be set, and the extra frames run the panel animation over an empty list.
TEST_F(ResultsScreenTest, WithoutRowsTheLastParticipantIsShownNowhereAndNothingBreaks) {
  CharacterController* player = AddParticipant(true, "YOU");
  CharacterController* opponent = AddParticipant(false, "Ace");
  MakeScreen(0, 0);
  KillAndWait(opponent);
  EXPECT_TRUE(screen->IsFinished());
  EXPECT_EQ(screen->ResultLabel->Text(), "YOU WON!");
  Frames(3);
  EXPECT_FALSE(player->Voxel()->IsDestroyed());
}

TEST_F(ResultsScreenTest, ContinueHidesItsButtonAlsoWithoutAGameplayController) {
  AddParticipant(true, "YOU");
  host::SceneObject* object = engine.CreateObject("Continue", canvas);
  auto* button = object->AddComponent<host::ui::Button>();
  host::SceneObject* results = engine.CreateObject("Results", canvas);
  screen = results->AddComponent<GameLevelResultsScreen>();
  // The button is assigned before the frame and pressed after it, so the screen has run once with
  // its button in place. Rows, panels and headline stay unset.
  screen->ContinueButton = button;
  Frames(1);
  button->Press();
  EXPECT_FALSE(object->ActiveSelf());
}

}  // namespace
}  // namespace crumble
