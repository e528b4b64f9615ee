// The live leaderboard: once a second during play, the three living participants with the most
// points and, in a fourth row, the player with the player's true rank when not among them.
#pragma once

#include <array>
#include <unordered_map>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"
#include "host/ui/rect_transform.h"

namespace crumble {

class CharacterController;
class GameLevel;
class LeaderboardLabel;
class PlayerData;

class Leaderboard : public host::Component {
 public:
  static constexpr int RowCount = 4;
  /// Seconds between two updates of the rows.
  static constexpr float UpdateInterval = 1.0f;

  /// A template instance: each row is a copy of it.
  host::Ref<LeaderboardLabel> LabelTemplate;
  host::Ref<host::ui::RectTransform> LabelsParent;
  Rgba DefaultLabelBackgroundColor{0.0f, 0.0f, 0.0f, 0.5f};

  void Start() override;
  void Update() override;
  /// Ranks the living participants and fills the rows now.
  void UpdateLeaderboard();
  /// The rows, in order (for tests and the presentation).
  const std::array<host::Ref<LeaderboardLabel>, RowCount>& Labels() const { return labels; }

 private:
  PlayerData* DataOf(CharacterController& character);

  std::unordered_map<const CharacterController*, host::Ref<PlayerData>> datas;
  std::array<host::Ref<LeaderboardLabel>, RowCount> labels;
  host::Ref<GameLevel> level;
  float timer = 0.0f;
};

}  // namespace crumble
