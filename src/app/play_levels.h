// A play run (--play-levels N --report-dir DIR): the game plays N levels in a row by itself, from
// the menu through the real PLAY and CONTINUE buttons (pressed by the UI pilot) with the pilot
// steering the player, and writes one JSON report per level and a summary.
//
// The levels follow the gameplay controller's Levels order from the stored progress on, wrapping
// round to the first level once the list is exhausted (where the game on its own would draw random
// levels): when the menu loads with the stored index past the list, the run sets it back into the
// list for the press of PLAY, and once the level has loaded it stores the count the game would have
// stored, so the saved progress and the "level started" analytics read as in a player's game.
//
// Files in DIR, written whole or not at all (temporary file renamed into place):
//   level-01-level1.json  { "run": 1, "scene": "level1", "outcome": "won" | "lost",
//                           "matchSeconds": 151.2, "startTime": 12.9, "finishTime": 164.1,
//                           "player": { "name": "YOU", "place": 1, "points": 310, "kills": 2, "stage": 3 },
//                           "participants": [ { "name", "kind", "place", "points", "kills", "stage",
//                                               "alive" }, ... ],
//                           "highestStage": 3 }
//             (highestStage: the furthest evolution stage any body reached in the level, the dead
//             included, counted from 0 like "stage")
//   summary.json          { "levelsAsked": N, "levelsPlayed": K, "complete": K == N,
//                           "medianMatchSeconds": 160.4, "wonShare": 0.6,
//                           "levels": [ { "run", "scene", "outcome", "matchSeconds", "highestStage",
//                                         "report" }, ... ] }
// A report describes the moment the level first finished: match time runs from the end of the
// countdown to that moment; places are FinalPlaces (the living by points, then a body still
// breaking up, then the dead by the order they died in, the first to die last).
//
// Main thread only; the run's subscriptions end with it (it owns their lifetime).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ref.h"

namespace crumble::host {
class Engine;
}

namespace crumble {
class GameLevel;
}

namespace crumble::app {

class PlayLevelsRun {
 public:
  /// Makes `reportDir` (and its parents) when missing and checks that files can be written in it.
  /// Raises std::runtime_error naming the folder and the reason otherwise.
  static void PrepareReportDir(const std::filesystem::path& reportDir);

  /// Follows the engine's levels from the next scene load on.
  PlayLevelsRun(host::Engine& engine, int levels, std::filesystem::path reportDir);
  PlayLevelsRun(const PlayLevelsRun&) = delete;
  PlayLevelsRun& operator=(const PlayLevelsRun&) = delete;

  /// True once every asked level has finished and the summary is written.
  bool Done() const { return int(played_.size()) >= levels_; }
  int Played() const { return int(played_.size()); }
  int Asked() const { return levels_; }

  /// Writes the summary of the levels finished so far (the run calls this once, at its end).
  void WriteSummary() const;

 private:
  struct LevelPlayed {
    int run = 0;
    std::string scene;
    bool won = false;
    float matchSeconds = 0.0f;
    int highestStage = 0;
    std::string report;
  };

  void SceneLoaded();
  void MenuLoaded();
  void LevelLoaded();
  void LevelFinished(GameLevel& level, bool won);
  /// Keeps highestStage_ up with the bodies of the open level.
  void FollowStages();

  host::Engine& engine_;
  int levels_;
  std::filesystem::path reportDir_;
  std::vector<LevelPlayed> played_;
  /// The stored progress the game would hold had the run not wrapped round.
  std::optional<int> progressToRestore_;
  bool levelOpen_ = false;
  host::Ref<GameLevel> level_;
  int highestStage_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace crumble::app
