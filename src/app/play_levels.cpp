/*
 * Turns engine events into one JSON file per level and a closing summary. A scene load opens a
 * level, the frame handler then samples its bodies into highestStage_, and the first finish closes
 * it, writes the report and appends an entry to played_, from which Done, Played and the summary
 * are derived. Around each press of PLAY, the menu and level handlers work as a pair through
 * progressToRestore_. PrepareReportDir has to come before the first report, because the writer
 * creates files but no folders.
 */
#include "app/play_levels.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "control/character_controller_player.h"
#include "flow/final_places.h"
#include "flow/game_level.h"
#include "flow/gameplay_controller.h"
#include "flow/player_data.h"
#include "host/engine.h"
#include "host/scene.h"
#include "host/scene_manager.h"
#include "host/scene_object.h"

namespace crumble::app {

namespace fs = std::filesystem;

namespace {

// Falls back to the scene object's name when there is no PlayerData or its name is empty.
std::string NameOf(const CharacterController& controller) {
  const PlayerData* data = controller.GameObject().GetComponent<PlayerData>();
  return data && !data->PlayerName.empty() ? data->PlayerName : controller.GameObject().Name();
}

// A controller without a body counts as not alive, which matches the zero scores it gets in
// ParticipantJson.
bool IsAlive(const CharacterController& controller) {
  const VoxelCharacter* body = controller.Voxel();
  return body && !body->IsDestroyed();
}

// Looks the controller up anew on each call, so no pointer to it is kept from one scene to the
// next.
GameplayController& ControllerOf(host::Engine& engine) {
  auto* controller = engine.FindObjectOfType<GameplayController>();
  if (!controller)
    throw std::runtime_error("--play-levels plays from the menu, and the first scene has no GameplayController");
  return *controller;
}

/// Writes `text` to `path` whole or not at all: into a new temporary file beside it (never an
/// existing file or link), then renamed over the path.
void WriteWhole(const fs::path& path, const std::string& text) {
  // mkstemp overwrites the six X's in place. The name extends the target's own path, which keeps
  // both in one folder so that the rename replaces the target in a single step.
  std::string temporary = path.string() + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  bool written = true;
  // write may take only part of the text, so the loop resumes at `done`. An interrupted call is
  // retried; any other result of zero or less ends the loop as a failure.
  for (size_t done = 0; written && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += size_t(n);
  }
  // Saved here because close, called next, may overwrite errno.
  int error = written ? 0 : errno;
  // close can report a write error that surfaced late. It counts only if the writes succeeded, so
  // the first error is the one reported.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  std::error_code ec;
  if (written) fs::rename(temporary, path, ec);
  if (!written || ec) {
    // Clears up the temporary file; whatever stood at `path` stays as it was. This call reuses
    // `ec`, so a failed rename is reported by a fixed text, recognised by `error` still being 0.
    fs::remove(temporary, ec);
    throw std::runtime_error("cannot write " + path.string() + ": " + (error ? std::strerror(error) : "rename failed"));
  }
}

// Builds one entry of "participants"; LevelFinished also copies its "player" block from it. The
// ordered type keeps the keys in the order they are set here.
nlohmann::ordered_json ParticipantJson(const CharacterController& c, int place) {
  const VoxelCharacter* body = c.Voxel();
  nlohmann::ordered_json p;
  p["name"] = NameOf(c);
  p["kind"] = dynamic_cast<const CharacterControllerPlayer*>(&c) ? "player" : "opponent";
  p["place"] = place;
  p["points"] = body ? body->Points : 0;
  p["kills"] = body ? body->Kills : 0;
  p["stage"] = body ? body->EvolutionStep() : 0;
  p["alive"] = IsAlive(c);
  return p;
}

/// A scene name as part of a file name: letters, digits, '-' and '_' only.
std::string FileSafe(const std::string& name) {
  std::string safe;
  // The cast matters because isalnum is undefined for negative char values. "Level 1/b" becomes
  // "Level_1_b".
  for (char ch : name) safe += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_') ? ch : '_';
  return safe.empty() ? "level" : safe;
}

/// Game seconds to the millisecond (the clock's float would print as 21.116430282592773).
double Seconds(float time) { return std::round(double(time) * 1000.0) / 1000.0; }

// Works on its own copy, so sorting leaves the caller's order alone. {30, 10, 20, 40} gives (20 +
// 30) / 2 = 25, and an empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

void PlayLevelsRun::PrepareReportDir(const fs::path& reportDir) {
  std::error_code ec;
  // An error while looking counts as "not there" and falls through to create_directories, which
  // then reports its own reason.
  if (fs::exists(reportDir, ec) && !fs::is_directory(reportDir, ec))
    throw std::runtime_error("--report-dir " + reportDir.string() + ": exists and is not a folder");
  fs::create_directories(reportDir, ec);
  if (ec) throw std::runtime_error("--report-dir " + reportDir.string() + ": cannot make the folder: " + ec.message());
  // Writable is what a write says: permissions, read-only mounts and full disks alike.
  std::string probe = (reportDir / ".crumble-write-check.XXXXXX").string();
  int fd = mkstemp(probe.data());
  if (fd < 0)
    throw std::runtime_error("--report-dir " + reportDir.string() +
                             ": cannot write in the folder: " + std::strerror(errno));
  ::close(fd);
  // A probe that cannot be removed is ignored; the folder has already passed the check.
  fs::remove(probe, ec);
}

PlayLevelsRun::PlayLevelsRun(host::Engine& engine, int levels, fs::path reportDir)
    : engine_(engine), levels_(levels), reportDir_(std::move(reportDir)) {
  // The handlers capture a bare `this`, so each is tied to alive_, which expires with the run.
  std::weak_ptr<const void> life = alive_;
  // Throws when no GameplayController exists yet, so the run must be built after the first scene
  // has loaded.
  GameplayController& controller = ControllerOf(engine);
  controller.OnMenuLoaded.Subscribe(life, [this] { MenuLoaded(); });
  controller.OnLevelLoaded.Subscribe(life, [this] { LevelLoaded(); });
  engine.Scenes().OnSceneLoaded.Subscribe(life, [this](host::Scene&) { SceneLoaded(); });
  engine.OnFrameBegin.Subscribe(life, [this] { FollowStages(); });
}

// Runs at the start of each frame and once more from LevelFinished, which catches a stage reached
// since the frame began.
void PlayLevelsRun::FollowStages() {
  // Each frame, since a body destroyed early may be gone from the level when it finishes.
  GameLevel* level = level_.Get();
  if (!levelOpen_ || !level) return;
  for (const host::Ref<CharacterController>& c : level->Characters())
    if (const VoxelCharacter* body = c ? c->Voxel() : nullptr)
      highestStage_ = std::max(highestStage_, body->EvolutionStep());
}

void PlayLevelsRun::MenuLoaded() {
  // Past the end of the list the game would draw a random level: put the index back into the list
  // for this press of PLAY, and restore the true count once the level has loaded.
  GameplayController& controller = ControllerOf(engine_);
  int count = int(controller.Levels.size());
  int stored = controller.CurrentLevelIndex();
  // An index inside the list needs no change, and an empty list must stop here because the modulo
  // below would divide by zero.
  if (count == 0 || (stored >= 0 && stored < count)) return;
  // What LoadNextLevel would store: one more, saturated as there.
  progressToRestore_ = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
  // With 5 levels and 7 stored, the index becomes 7 % 5 = 2 and 8 is kept for LevelLoaded.
  controller.SetCurrentLevelIndex(stored < 0 ? 0 : stored % count);
}

void PlayLevelsRun::LevelLoaded() {
  // Empty when MenuLoaded left the index alone; the progress the game stored then stands.
  if (!progressToRestore_) return;
  ControllerOf(engine_).SetCurrentLevelIndex(*progressToRestore_);
  progressToRestore_.reset();
}

void PlayLevelsRun::SceneLoaded() {
  // Closed first, so a scene without a GameLevel, or one loaded after the last asked level, is not
  // followed.
  levelOpen_ = false;
  GameLevel* level = engine_.FindObjectOfType<GameLevel>();
  level_.Reset(level);
  highestStage_ = 0;
  if (!level || Done()) return;
  levelOpen_ = true;
  host::Ref<GameLevel> ref(level);
  level->OnLevelFinished.Subscribe(alive_, [this, ref](bool won) {
    if (ref && levelOpen_) LevelFinished(*ref, won);
  });
}

void PlayLevelsRun::LevelFinished(GameLevel& level, bool won) {
  FollowStages();
  levelOpen_ = false;  // later finishes of the same level replay the results, not the report
  float now = engine_.GetClock().Time();
  LevelPlayed play;
  play.run = int(played_.size()) + 1;
  host::Scene* scene = level.GameObject().GetScene();
  play.scene = scene ? scene->Name() : "";
  play.won = won;
  // Held at zero in case the level finishes before its start time.
  play.matchSeconds = std::max(0.0f, now - level.StartTime());
  play.highestStage = highestStage_;
  // At least two digits, more for long runs, so that the files sort by name in playing order: play
  // 7 is "07" of 5 or 50 and "007" of 120.
  int width = std::max(2, int(std::to_string(levels_).size()));
  char number[16];
  std::snprintf(number, sizeof number, "%0*d", width, play.run);
  play.report = std::string("level-") + number + "-" + FileSafe(play.scene) + ".json";

  nlohmann::ordered_json report;
  report["run"] = play.run;
  report["scene"] = play.scene;
  report["outcome"] = won ? "won" : "lost";
  report["matchSeconds"] = Seconds(play.matchSeconds);
  report["startTime"] = Seconds(level.StartTime());
  report["finishTime"] = Seconds(now);
  std::vector<int> places = FinalPlaces(level);
  nlohmann::ordered_json participants = nlohmann::ordered_json::array();
  // Set to null now to fix the key's place ahead of "participants"; it stays null if no player is
  // found.
  report["player"] = nullptr;
  const auto& characters = level.Characters();
  for (size_t i = 0; i < characters.size(); ++i) {
    const CharacterController* c = characters[i].Get();
    if (!c) continue;
    // places runs parallel to Characters(), so a skipped empty entry must still use up its index.
    nlohmann::ordered_json p = ParticipantJson(*c, places[i]);
    if (p["kind"] == "player" && report["player"].is_null())
      report["player"] = {{"name", p["name"]},
                          {"place", p["place"]},
                          {"points", p["points"]},
                          {"kills", p["kills"]},
                          {"stage", p["stage"]}};
    participants.push_back(p);
  }
  report["participants"] = participants;
  report["highestStage"] = play.highestStage;
  WriteWhole(reportDir_ / play.report, report.dump(2) + "\n");

  std::printf("crumble: play %d of %d: \"%s\" %s after %.1f s of play, the player %s\n", play.run, levels_,
              play.scene.c_str(), won ? "won" : "lost", double(play.matchSeconds),
              report["player"].is_null() ? "absent"
                                         : ("placed " + std::to_string(report["player"]["place"].get<int>())).c_str());
  std::fflush(stdout);
  // Added only after the report is on disk: if WriteWhole throws, the level does not count as
  // played.
  played_.push_back(std::move(play));
}

void PlayLevelsRun::WriteSummary() const {
  std::vector<double> lengths;
  int won = 0;
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const LevelPlayed& p : played_) {
    // Rounded before the median is taken, so the median rests on the same figures as the list
    // below it.
    lengths.push_back(Seconds(p.matchSeconds));
    won += p.won ? 1 : 0;
    levels.push_back({{"run", p.run},
                      {"scene", p.scene},
                      {"outcome", p.won ? "won" : "lost"},
                      {"matchSeconds", Seconds(p.matchSeconds)},
                      {"highestStage", p.highestStage},
                      {"report", p.report}});
  }
  nlohmann::ordered_json summary;
  summary["levelsAsked"] = levels_;
  summary["levelsPlayed"] = Played();
  summary["complete"] = Done();
  summary["medianMatchSeconds"] = Median(lengths);
  // With nothing played the share is 0 instead of a division by zero.
  summary["wonShare"] = played_.empty() ? 0.0 : double(won) / double(played_.size());
  summary["levels"] = levels;
  WriteWhole(reportDir_ / "summary.json", summary.dump(2) + "\n");
  std::printf("crumble: played %d of %d levels: median match %.1f s of game time, %d won\n", Played(), levels_,
              summary["medianMatchSeconds"].get<double>(), won);
  std::fflush(stdout);
}

}  // namespace crumble::app
