// A small headless level for the body scenarios: real physics, the real body templates and a main
// camera, with structures built in code.
#pragma once

#include <memory>
#include <string>

#include "character/body_test_fixture.h"
#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "flow/game_level.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "host/physics/box_collider.h"
#include "host/transform.h"
#include "physics/destruction_helper.h"
#include "physics/frustrum_checker.h"

namespace crumble::testing {

class BodyScenario {
 public:
  BodyScenario() {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    DestructionHelper::Clear();
    MakePool(*engine);
    host::SceneObject* ground = engine->CreateObject("Ground");
    auto* floor = ground->AddComponent<host::BoxCollider>();
    floor->SetSize(Vec3(40.0f, 1.0f, 40.0f));
    floor->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
    cameraObject = engine->CreateObject("Main Camera");
    cameraObject->GetTransform().SetPosition(Vec3(0.0f, 3.0f, -5.0f));
    cameraObject->GetTransform().SetRotation(EulerDegrees(Vec3(25.0f, 0.0f, 0.0f)));
    camera = cameraObject->AddComponent<host::Camera>();
  }

  /// A participant from its template ("templates/body_player.json"), standing at `position`.
  CharacterController* Spawn(const std::string& templatePath, Vec3 position) {
    host::SceneObject* root = host::Instantiate(templatePath);
    root->GetTransform().SetPosition(position);
    return root->GetComponent<CharacterController>();
  }

  GameLevel* AddLevel() { return engine->CreateObject("Level")->AddComponent<GameLevel>(); }

  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine->RunFrame();
  }
  /// Runs until `done` holds or `maxFrames` have run; true when it held.
  template <class F>
  bool RunUntil(F done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine->RunFrame();
    }
    return done();
  }

  std::unique_ptr<host::Engine> engine;
  host::SceneObject* cameraObject = nullptr;
  host::Camera* camera = nullptr;
};

}  // namespace crumble::testing
