// The HUD's cost per frame on the CPU: the leaderboard, kills label and countdown of a level and a
// results screen of 8 rows, each refreshed every frame (their worst case: the leaderboard itself
// refreshes once a second), then laid out and turned into ImGui draw lists. The baseline is the
// same frame with an empty canvas.
#include <imgui.h>

#include <string>
#include <vector>

#include "bench.h"
#include "character/voxel_character.h"
#include "control/character_controller_ai.h"
#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "flow/level_start_counter.h"
#include "flow/player_data.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/ui/canvas.h"
#include "host/ui/ui_draw.h"
#include "host/ui/ui_fonts.h"
#include "hud/game_level_results_screen.h"
#include "hud/kills_label.h"
#include "hud/leaderboard.h"
#include "hud/leaderboard_label.h"

namespace crumble::bench {
namespace {

host::EngineOptions Options() {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  return options;
}

/// A level of eight participants with the game's HUD, results rows added up to 8.
struct HudLevel {
  host::Engine engine{Options()};
  GameLevel* level = nullptr;
  CharacterController* player = nullptr;

  explicit HudLevel(bool withHud) {
    level = engine.CreateObject("Level")->AddComponent<GameLevel>();
    for (int i = 0; i < 8; ++i) {
      host::SceneObject* o = engine.CreateObject("Participant " + std::to_string(i));
      CharacterController* c = i == 0 ? static_cast<CharacterController*>(o->AddComponent<CharacterControllerPlayer>())
                                      : o->AddComponent<CharacterControllerAi>();
      if (i == 0)
        o->AddComponent<PlayerDataLive>();
      else
        o->AddComponent<PlayerDataAi>();
      auto* body = o->AddComponent<VoxelCharacter>();
      body->Points = 10 * i;
      body->CharacterColor = Rgba(1.0f, 0.3f, 0.2f, 1.0f);
      c->VoxelCharacter.Reset(body);
      if (i == 0) player = c;
    }
    if (withHud) {
      host::Instantiate("templates/ui/level_hud.json");
      host::SceneObject* places = nullptr;
      for (auto* s : engine.FindObjectsOfType<GameLevelResultsScreen>())
        places = s->ResultsLabels[0]->GameObject().Parent();
      auto* results = engine.FindObjectOfType<GameLevelResultsScreen>();
      while (results->ResultsLabels.size() < 8) {
        host::SceneObject* copy = host::InstantiateCopy(results->ResultsLabels[0]->GameObject(), places);
        results->ResultsLabels.emplace_back(copy->GetComponent<LeaderboardLabel>());
      }
    } else {
      engine.CreateObject("Empty canvas")->AddComponent<host::ui::Canvas>();
    }
    engine.RunFrame();
    level->OnLevelFinished.Raise(false);  // the results screen refreshes every frame from now on
  }

  /// One frame of the HUD's own work, without the rest of the game.
  void Refresh() {
    player->Voxel()->Kills += 1;
    for (auto* board : engine.FindObjectsOfType<Leaderboard>()) board->UpdateLeaderboard();
    for (auto* kills : engine.FindObjectsOfType<KillsLabel>()) kills->Update();
    for (auto* counter : engine.FindObjectsOfType<LevelStartCounter>()) counter->Update();
    for (auto* results : engine.FindObjectsOfType<GameLevelResultsScreen>()) results->Update();
  }
};

/// Median seconds of a HUD frame: refresh, layout and draw lists.
double HudFrameSeconds(bool withHud) {
  HudLevel hud(withHud);
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1080, 1920);
  io.DeltaTime = 1.0f / 60.0f;
  hud.engine.SetScreenSize(1080, 1920);
  host::ui::UiFonts fonts;
  fonts.Setup(*io.Fonts);
  host::ui::UiSystem& ui = host::ui::UiSystem::Of(hud.engine);
  auto frame = [&] {
    if (withHud) hud.Refresh();
    ui.ApplyLayouts();
    ImGui::NewFrame();
    host::ui::BuildUiDrawList(ui, *ImGui::GetBackgroundDrawList(), fonts, 1920.0f, nullptr);
    ImGui::Render();
    KeepAlive(ImGui::GetDrawData()->TotalVtxCount);
  };
  // The sizes the HUD uses are baked before anything is timed, as in the game after its first frame.
  for (int i = 0; i < 3; ++i) {
    frame();
    if (fonts.NeedsRebuild()) fonts.Rebuild(*io.Fonts);
  }
  double seconds = MedianSeconds(2000, frame);
  ImGui::DestroyContext(context);
  return seconds;
}

CRUMBLE_BENCHMARK("hud: leaderboard, kills, countdown and 8 result rows per frame") {
  double empty = HudFrameSeconds(false);
  double full = HudFrameSeconds(true);
  PrintAgainst("hud: leaderboard, kills, countdown and 8 result rows per frame", full * 1000.0, empty * 1000.0, "ms");
}

}  // namespace
}  // namespace crumble::bench
