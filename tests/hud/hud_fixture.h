// A level in code for the HUD's tests: a canvas, the referee, and participants whose bodies have no
// stages (points, kills and colour are all the HUD reads), from the source tree's content so that
// row templates can be copied.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/voxel_character.h"
#include "control/character_controller_ai.h"
#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "flow/player_data.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/ui/canvas.h"
#include "hud/leaderboard_label.h"

namespace crumble::testing {

inline host::EngineOptions HudContentOptions() {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  return options;
}

class HudFixture : public ::testing::Test {
 protected:
  HudFixture() {
    canvas = engine.CreateObject("HUD");
    canvas->AddComponent<host::ui::Canvas>();
    level = engine.CreateObject("Level")->AddComponent<GameLevel>();
  }

  /// A participant named `name` with `points`; opponents are red, the player blue.
  CharacterController* AddParticipant(bool player, const std::string& name, int points = 0) {
    host::SceneObject* o = engine.CreateObject(name);
    CharacterController* c = player ? static_cast<CharacterController*>(o->AddComponent<CharacterControllerPlayer>())
                                    : o->AddComponent<CharacterControllerAi>();
    PlayerData* data =
        player ? static_cast<PlayerData*>(o->AddComponent<PlayerDataLive>()) : o->AddComponent<PlayerDataAi>();
    data->PlayerName = name;
    auto* body = o->AddComponent<VoxelCharacter>();
    body->Points = points;
    body->CharacterColor = player ? Rgba(0, 0, 1, 1) : Rgba(1, 0, 0, 1);
    c->VoxelCharacter.Reset(body);
    participants.push_back(c);
    return c;
  }

  /// A row built from the game's row template under `parent`.
  LeaderboardLabel* MakeRow(const std::string& name, host::SceneObject* parent) {
    host::Json file = host::Json::parse(R"({"objects": [{"template": "templates/ui/leaderboard_row.json"}]})");
    file["objects"][0]["name"] = name;
    auto roots = host::BuildObjects(engine, file, "test rows", nullptr, parent);
    return roots.at(0)->GetComponent<LeaderboardLabel>();
  }

  /// Kills a participant and runs the frames its break-up takes.
  void KillAndWait(CharacterController* c) {
    c->Kill(0.125f);
    Frames(4);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }

  host::Engine engine{HudContentOptions()};
  host::SceneObject* canvas = nullptr;
  GameLevel* level = nullptr;
  std::vector<CharacterController*> participants;
};

}  // namespace crumble::testing
