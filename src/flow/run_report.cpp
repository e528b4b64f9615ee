/*
 * Builds a JSON snapshot of the run and writes it to disk. MakeRunReport takes the participants
 * from the level when there is one, otherwise from a scene-wide search, and turns each into an
 * object through the helpers. WriteRunReport serialises that snapshot to a neighbouring temporary
 * file and renames it over the target, so a reader of the target does not meet a half-written
 * report.
 */
#include "flow/run_report.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "flow/player_data.h"
#include "host/engine.h"
#include "host/scene.h"
#include "host/scene_object.h"

namespace crumble {

namespace {

const char* StateName(GameLevelState state) {
  switch (state) {
    case GameLevelState::NOT_STARTED: return "NOT_STARTED";
    case GameLevelState::PLAYING: return "PLAYING";
    case GameLevelState::WON: return "WON";
    case GameLevelState::FAILED: return "FAILED";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "UNKNOWN";
}

// Falls back to the scene object's name when there is no player data or its name is still empty.
std::string NameOf(const CharacterController& controller) {
  if (const PlayerData* data = controller.GameObject().GetComponent<PlayerData>(); data && !data->PlayerName.empty())
    return data->PlayerName;
  return controller.GameObject().Name();
}

nlohmann::ordered_json Participant(const CharacterController& controller) {
  nlohmann::ordered_json p;
  p["name"] = NameOf(controller);
  p["kind"] = dynamic_cast<const CharacterControllerPlayer*>(&controller) ? "player" : "opponent";
  const VoxelCharacter* body = controller.Voxel();
  p["points"] = body ? body->Points : 0;
  p["kills"] = body ? body->Kills : 0;
  p["stage"] = body ? body->EvolutionStep() : 0;
  // A participant without a body is reported as destroyed, with zeros for its numbers.
  p["destroyed"] = body ? body->IsDestroyed() : true;
  return p;
}

}  // namespace

nlohmann::ordered_json MakeRunReport(host::Engine& engine) {
  nlohmann::ordered_json report;
  report["frames"] = engine.GetClock().FrameCount();
  report["gameTime"] = engine.GetClock().Time();

  std::vector<CharacterController*> participants;
  GameLevel* level = engine.FindObjectOfType<GameLevel>(true);
  if (level) {
    nlohmann::ordered_json l;
    host::Scene* scene = level->GameObject().GetScene();
    l["scene"] = scene ? scene->Name() : "";
    l["state"] = StateName(level->CurrentState());
    l["startTime"] = level->StartTime();
    l["finished"] = level->CurrentState() == GameLevelState::WON || level->CurrentState() == GameLevelState::FAILED;
    // Created explicitly as an array, since a default JSON value would be written as null when
    // nobody has died.
    nlohmann::ordered_json deaths = nlohmann::ordered_json::array();
    // Participants that no longer exist have no name to read and are left out, so this list can be
    // shorter than the number of deaths.
    for (const auto& dead : level->DeathOrder())
      if (dead) deaths.push_back(NameOf(*dead));
    l["deathOrder"] = deaths;
    report["level"] = l;
    for (const auto& c : level->Characters())
      if (c) participants.push_back(c.Get());
  } else {
    // Keeps the key in the report with a JSON null, so scripts can test it without checking for
    // its presence.
    report["level"] = nullptr;
    // Dead participants are deactivated: count them too.
    participants = engine.FindObjectsOfType<CharacterController>(true);
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const CharacterController* c : participants) list.push_back(Participant(*c));
  report["participants"] = list;
  return report;
}

void WriteRunReport(host::Engine& engine, const std::filesystem::path& path) {
  // The text is complete before any file is opened, so a failure while building it leaves the disk
  // untouched.
  std::string text = MakeRunReport(engine).dump(2) + "\n";
  std::filesystem::path temporary = path;
  // For run.json this gives run.json.tmp in the same directory, which keeps the rename within one
  // directory.
  temporary += ".tmp";
  {
    // The inner scope closes the stream before the rename; Windows can refuse to rename a file
    // that is still open.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Pushes buffered text out now, so that a write error shows in the stream state tested next.
    out.flush();
    if (!out) throw std::runtime_error("cannot write the run report " + temporary.string());
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // Reuses ec only to keep the removal from throwing; the error raised below concerns the
    // rename.
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error("cannot write the run report " + path.string());
  }
}

}  // namespace crumble
