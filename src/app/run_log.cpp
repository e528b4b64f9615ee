/*
 * Prints events by subscribing to them: AttachRunLog listens for scene loads, and each load
 * attaches handlers to the characters and the level found at that moment. Those handlers are tied
 * to the lifetime of the object they watch, so they need no detaching between scenes.
 * PrintLevelSummary stands apart from this and formats a report made on request.
 */
#include "app/run_log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "flow/game_level.h"
#include "flow/player_data.h"
#include "flow/run_report.h"
#include "host/engine.h"
#include "host/scene.h"
#include "host/scene_manager.h"
#include "host/scene_object.h"

namespace crumble::app {

namespace {

// Takes printf arguments, so strings must be passed as c_str(). The flush puts each line out at
// once, even if the run later stops abruptly.
void Print(host::Engine& engine, const char* format, ...) {
  std::printf("crumble: frame %d, %.2f s: ", engine.GetClock().FrameCount(), double(engine.GetClock().Time()));
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

std::string NameOf(const CharacterController& controller) {
  const PlayerData* data = controller.GameObject().GetComponent<PlayerData>();
  return data && !data->PlayerName.empty() ? data->PlayerName : controller.GameObject().Name();
}

/// A body's names are drawn when its object wakes, so they are read when something happens.
void FollowCharacter(host::Engine& engine, CharacterController& controller) {
  controller.OnDeath.Subscribe(controller.GetLifetime(), [&engine](CharacterController* dead) {
    Print(engine, "%s died", NameOf(*dead).c_str());
  });
  VoxelCharacter* body = controller.Voxel();
  if (!body) return;
  // Held by shared_ptr so that the value lasts between calls of the handler. It starts at the
  // present stage, which is therefore not announced.
  auto shownStage = std::make_shared<int>(body->EvolutionStep());
  host::Ref<CharacterController> who(&controller);
  body->OnDataChanged.Subscribe(body->GetLifetime(), [&engine, who, body, shownStage] {
    // OnDataChanged is also raised when a body sets up its first stage, so only a rise above the
    // last shown stage prints.
    if (!who || body->EvolutionStep() <= *shownStage) return;
    *shownStage = body->EvolutionStep();
    Print(engine, "%s reached stage %d with %d points", NameOf(*who).c_str(), *shownStage, body->Points);
  });
}

void FollowScene(host::Engine& engine, host::Scene& scene) {
  Print(engine, "scene \"%s\" loaded", scene.Name().c_str());
  // The search runs once per scene load; a character created later gets no handlers.
  for (CharacterController* controller : engine.FindObjectsOfType<CharacterController>())
    FollowCharacter(engine, *controller);
  if (GameLevel* level = engine.FindObjectOfType<GameLevel>())
    level->OnLevelFinished.Subscribe(
        level->GetLifetime(), [&engine](bool won) { Print(engine, "level finished: %s", won ? "won" : "lost"); });
}

}  // namespace

void AttachRunLog(host::Engine& engine) {
  engine.Scenes().OnSceneLoaded.Subscribe([&engine](host::Scene& scene) { FollowScene(engine, scene); });
}

void PrintLevelSummary(host::Engine& engine) {
  nlohmann::ordered_json report = MakeRunReport(engine);
  // Without a level nothing is printed, and the string reads below would throw on null.
  if (report["level"].is_null()) return;
  const auto& level = report["level"];
  std::printf("crumble: level \"%s\" %s\n", level["scene"].get<std::string>().c_str(),
              level["state"].get<std::string>().c_str());
  for (const auto& p : report["participants"])
    std::printf("crumble:   %s (%s): %d points, %d kills, stage %d, %s\n", p["name"].get<std::string>().c_str(),
                p["kind"].get<std::string>().c_str(), p["points"].get<int>(), p["kills"].get<int>(),
                p["stage"].get<int>(), p["destroyed"].get<bool>() ? "destroyed" : "alive");
}

}  // namespace crumble::app
