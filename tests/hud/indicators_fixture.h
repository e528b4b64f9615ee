// A headless level for the indicator tests: a main camera looking at the floor, a level, bodies
// built in code, and an overlay canvas (540 x 960 pixels, 1080 x 1920 canvas units) with a panel
// that fills it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/body_test_fixture.h"
#include "flow/game_level.h"
#include "flow/player_data.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/ui/canvas.h"
#include "host/ui/rect_transform.h"

namespace crumble::testing {

class IndicatorsFixture : public ::testing::Test {
 protected:
  IndicatorsFixture() {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    cameraObject = engine->CreateObject("Main Camera");
    cameraObject->GetTransform().SetPosition(Vec3(0.0f, 6.0f, -6.0f));
    cameraObject->GetTransform().SetRotation(EulerDegrees(Vec3(45.0f, 0.0f, 0.0f)));
    camera = cameraObject->AddComponent<host::Camera>();
    level = engine->CreateObject("Level")->AddComponent<GameLevel>();
    host::SceneObject* canvasObject = engine->CreateObject("Canvas");
    canvasObject->AddComponent<host::ui::Canvas>();
    host::SceneObject* panelObject = engine->CreateObject("Panel", canvasObject);
    panel = panelObject->AddComponent<host::ui::RectTransform>();
    panel->AnchorMin = Vec2(0.0f);
    panel->AnchorMax = Vec2(1.0f);
    panel->SizeDelta = Vec2(0.0f);
  }

  /// A participant with its display record, standing at `at`.
  BodyParts Participant(bool player, Vec3 at, Rgba color) {
    BodyParts b = MakeBody(*engine, {MakeStage(0, 0), MakeStage(1, 0)}, player, player ? "Player" : "Opponent");
    b.root->GetTransform().SetPosition(at);
    b.body->CharacterColor = color;
    b.root->SetActive(false);
    if (player)
      b.root->AddComponent<PlayerDataLive>();
    else
      b.root->AddComponent<PlayerDataAi>();
    b.root->SetActive(true);
    return b;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }

  std::unique_ptr<host::Engine> engine;
  host::SceneObject* cameraObject = nullptr;
  host::Camera* camera = nullptr;
  GameLevel* level = nullptr;
  host::ui::RectTransform* panel = nullptr;
};

}  // namespace crumble::testing
