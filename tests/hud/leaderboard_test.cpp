/*
 * Checks the running leaderboard, which ranks living participants by points in four rows. The top
 * three fill the first rows, and the fourth is kept for a player ranked lower. Tests add
 * participants, build the board from a row template, then either wait for its timed refresh or
 * call UpdateLeaderboard directly, and compare the texts of the rows.
 */
#include "hud/leaderboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui/text_label.h"
#include "hud_fixture.h"

namespace crumble {
namespace {

class LeaderboardTest : public testing::HudFixture {
 protected:
  // The parent and the template are assigned before the first frame, because the board makes its
  // rows by copying that template.
  void MakeBoard() {
    host::SceneObject* list = engine.CreateObject("Leaderboard", canvas);
    list->AddComponent<host::ui::RectTransform>();
    board = list->AddComponent<Leaderboard>();
    board->LabelsParent = list->GetComponent<host::ui::RectTransform>();
    board->LabelTemplate = MakeRow("Row Template", list);
    Frames(1);
  }

  /// The text of each shown row, in order ("" for a hidden one).
  std::vector<std::string> Rows() {
    std::vector<std::string> texts;
    for (const auto& row : board->Labels()) texts.push_back(row->GameObject().ActiveSelf() ? row->Label->Text() : "");
    return texts;
  }

  Leaderboard* board = nullptr;
};

TEST_F(LeaderboardTest, RowsAreCopiesOfTheTemplateHiddenUntilTheFirstSecondHasPassed) {
  AddParticipant(true, "YOU", 5);
  MakeBoard();
  EXPECT_FALSE(board->LabelTemplate->GameObject().ActiveSelf());
  for (const auto& row : board->Labels()) {
    // Stops the test on an empty reference, which the lines below would dereference.
    ASSERT_TRUE(row);
    EXPECT_NE(row.Get(), board->LabelTemplate.Get());
    EXPECT_EQ(row->GameObject().Parent(), &board->GameObject());
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"", "", "", ""}));
  // Sixty frames of 1/60 s make one second; the extra frame carries the clock past it.
  Frames(61);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 - 5pts YOU", "", "", ""}));
}

TEST_F(LeaderboardTest, ThePlayerBelowTheTopThreeTakesTheFourthRowWithTheTrueRank) {
  AddParticipant(false, "Ace", 50);
  AddParticipant(false, "Bo", 40);
  AddParticipant(false, "Cy", 30);
  AddParticipant(false, "Di", 20);
  CharacterController* player = AddParticipant(true, "YOU", 15);
  AddParticipant(false, "Ed", 10);
  MakeBoard();
  board->UpdateLeaderboard();
  // Four opponents have more than 15 points, so the player's row says 5 although it is the fourth
  // row. Di, who is really fourth, is not shown.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 - 50pts Ace", "2 - 40pts Bo", "3 - 30pts Cy", "5 - 15pts YOU"}));
  const LeaderboardLabel& mine = *board->Labels()[3];
  EXPECT_EQ(mine.Label->Color, Rgba(1.0f)) << "the player's text is white";
  EXPECT_EQ(mine.LabelBackground->Color, player->Voxel()->CharacterColor) << "on the player's colour";
  const LeaderboardLabel& theirs = *board->Labels()[0];
  EXPECT_EQ(theirs.Label->Color, Rgba(1, 0, 0, 1)) << "an opponent's text in its colour";
  EXPECT_EQ(theirs.LabelBackground->Color, board->DefaultLabelBackgroundColor);
}

TEST_F(LeaderboardTest, APlayerInTheTopThreeLeavesTheFourthRowHiddenAndEqualPointsKeepTheLevelsOrder) {
  AddParticipant(false, "Ace", 50);
  AddParticipant(false, "Bo", 20);
  AddParticipant(true, "YOU", 40);
  AddParticipant(false, "Cy", 20);
  AddParticipant(false, "Di", 20);
  MakeBoard();
  board->UpdateLeaderboard();
  // Bo, Cy and Di tie at 20 points for third place, and Bo, added first, gets it. Nobody takes the
  // fourth row because the player is already shown in second place.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 - 50pts Ace", "2 - 40pts YOU", "3 - 20pts Bo", ""}));
}

TEST_F(LeaderboardTest, DestroyedParticipantsAreLeftOutAndNotCounted) {
  CharacterController* ace = AddParticipant(false, "Ace", 50);
  AddParticipant(false, "Bo", 40);
  AddParticipant(false, "Cy", 30);
  AddParticipant(false, "Di", 25);
  AddParticipant(true, "YOU", 20);
  MakeBoard();
  // Ace leads with 50 points, so leaving Ace in the count would shift the ranks: the player would
  // be 5th instead of 4th.
  KillAndWait(ace);
  board->UpdateLeaderboard();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 - 40pts Bo", "2 - 30pts Cy", "3 - 25pts Di", "4 - 20pts YOU"}));
}

}  // namespace
}  // namespace crumble
