// The results screen of a level. Inert (transparent, letting the pointer through) until the level
// first finishes; then it states won or lost, reveals its panels one after another and lists every
// participant's final place: the first to die takes the last row, the second the row above, and so
// on, rows not reached yet saying "STILL PLAYING..."; once a single participant is left, it takes
// the first row. It keeps updating while the opponents go on fighting. Its continue button returns
// to the menu.
#pragma once

#include <string>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host::ui {
class Button;
class TextLabel;
class UiGroup;
}  // namespace crumble::host::ui

namespace crumble {

class CharacterController;
class GameLevel;
class LeaderboardLabel;

class GameLevelResultsScreen : public host::Component {
 public:
  /// Seconds each panel takes to appear, and between one panel's start and the next's.
  static constexpr float RevealSeconds = 0.25f;

  std::vector<host::Ref<host::ui::UiGroup>> AnimationOrder;
  /// Row k shows place k + 1.
  std::vector<host::Ref<LeaderboardLabel>> ResultsLabels;
  Rgba ResultLabelDefaultBackgroundColor{0.0f, 0.0f, 0.0f, 0.5f};
  Rgba ResultLabelPlayerBackgroundColor{1.0f, 1.0f, 1.0f, 0.5f};
  Rgba WinLabelColor{1.0f, 0.85f, 0.2f, 1.0f};
  Rgba LooseLabelColor{1.0f, 1.0f, 1.0f, 1.0f};
  host::Ref<host::ui::TextLabel> ResultLabel;
  host::Ref<host::ui::Button> ContinueButton;

  /// The English ordinal suffix of a number: 1 "st", 2 "nd", 3 "rd", 11 "th", 21 "st", 112 "th".
  static std::string GetOrdinalSuffix(int num);

  void Start() override;
  void Update() override;

  bool IsFinished() const { return isFinished; }

 private:
  void LevelOnOnLevelFinished(bool won);
  void ContinueButtonOnClick();
  void FillRow(size_t row, int place, CharacterController& character);

  bool isFinished = false;
  /// The outcome goes to analytics once per level, however often the level finishes again.
  bool outcomeReported = false;
  bool emptyRowsReported = false;
  host::Ref<GameLevel> level;
  /// Each row's authored text colour, which the player's row keeps.
  std::vector<Rgba> authoredTextColors;
};

}  // namespace crumble
