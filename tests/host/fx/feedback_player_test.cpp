/*
 * Plays feedback described in JSON on an object and watches what each effect does to the world
 * around it: the camera's position, the object's scale, the screen flash and the count of sounds
 * asked for. The fixture builds an engine with a camera and a player, UseFeedback hands the player
 * its effects, and the tests then step frames by hand. Most checks are about what remains
 * afterwards, since an effect must give back what it moved.
 */
#include <gtest/gtest.h>

#include "host/asset_store.h"
#include "host/audio/audio.h"
#include "host/camera.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "host/fx/camera_shake.h"
#include "host/fx/feedback_player.h"
#include "host/fx/screen_flash.h"
#include "host/transform.h"

namespace crumble::host {
namespace {

class FeedbackPlayerTest : public ::testing::Test {
 protected:
  // The content root is needed by the last test, which loads an authored file. The camera's
  // position set here is the rest position the shake test measures from.
  void SetUp() override {
    EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<Engine>(options);
    camera = engine->CreateObject("Camera")->AddComponent<Camera>();
    camera->GetTransform().SetPosition(Vec3(0, 5, -10));
    target = engine->CreateObject("Visual");
    player = target->AddComponent<FeedbackPlayer>();
  }
  void UseFeedback(const char* json) {
    ReadContext ctx(*engine, "fx/test.json");
    player->Feedback = Feedback::FromJson(Json::parse(json), ctx);
  }
  std::unique_ptr<Engine> engine;
  Camera* camera = nullptr;
  SceneObject* target = nullptr;
  FeedbackPlayer* player = nullptr;
};

TEST_F(FeedbackPlayerTest, ShakeDecaysAndLeavesTheCameraWhereItWas) {
  UseFeedback(R"({"Effects": [{"Type": "CameraShake", "Amplitude": 0.5, "Duration": 0.3, "Frequency": 20}]})");
  engine->RunFrame();
  player->Play();
  // The shake swings, so a single frame might catch it near zero; the largest offset over ten
  // frames is compared instead.
  float largest = 0.0f;
  for (int i = 0; i < 10; ++i) {
    engine->RunFrame();
    largest = std::max(largest, glm::length(camera->GetTransform().Position() - Vec3(0, 5, -10)));
  }
  EXPECT_GT(largest, 0.05f) << "the camera moved";
  EXPECT_LE(largest, 0.5f + 1e-4f);
  for (int i = 0; i < 20; ++i) engine->RunFrame();
  // Compared exactly, not within a tolerance: a rounding error left by each shake would add up
  // over a game.
  EXPECT_EQ(camera->GetTransform().Position(), Vec3(0, 5, -10)) << "back where it was, no drift";

  // A rig that places the camera every frame keeps its place; the shake rides on top of it.
  player->Play();
  for (int i = 0; i < 30; ++i) {
    // Set before each frame, as a rig would do it. A shake that restored a position remembered
    // from before would pull the camera back to (0, 5, -10).
    camera->GetTransform().SetPosition(Vec3(1, 2, 3));
    engine->RunFrame();
  }
  EXPECT_EQ(camera->GetTransform().Position(), Vec3(1, 2, 3));
}

TEST_F(FeedbackPlayerTest, PunchSpringsBackToTheRestScaleAlsoWhenPlayedAgainMidway) {
  UseFeedback(R"({"Effects": [{"Type": "ScalePunch", "Amount": 0.5, "Duration": 0.2}]})");
  // A rest scale other than 1 shows that the punch returns to the object's own scale.
  target->GetTransform().SetLocalScale(Vec3(2.0f));
  player->Play();
  engine->RunFrame();
  engine->RunFrame();
  engine->RunFrame();
  EXPECT_GT(target->GetTransform().LocalScale().x, 2.2f);
  // Played while the scale is still above rest. Taking the scale of this moment as the new rest
  // would leave the object too large for good.
  player->Play();
  for (int i = 0; i < 30; ++i) engine->RunFrame();
  EXPECT_EQ(target->GetTransform().LocalScale(), Vec3(2.0f));
  EXPECT_EQ(player->PlayCount(), 2);
}

TEST_F(FeedbackPlayerTest, FlashFadesAndSoundIsAskedForWithoutADevice) {
  UseFeedback(R"({"Effects": [{"Type": "ScreenFlash", "Color": "#ff0000", "Alpha": 0.4, "Duration": 0.5},
                              {"Type": "Rumble", "Low": 1, "High": 1, "Duration": 0.1},
                              {"Type": "Sound", "Sound": "sounds/hit.wav"}]})");
  player->Play();
  ScreenFlash& flash = engine->Service<ScreenFlash>();
  // The flash is timed on the unscaled clock. No frame has run since Play, so `now` is the moment
  // it began: halfway through the 0.5 s the alpha is 0.4 * 0.5 = 0.2, and at 0.5 s exactly it no
  // longer shows.
  float now = engine->GetClock().UnscaledTime();
  EXPECT_NEAR(flash.ColorAt(now).a, 0.4f, 1e-5f);
  EXPECT_NEAR(flash.ColorAt(now + 0.25f).a, 0.2f, 1e-5f);
  EXPECT_FALSE(flash.IsShowing(now + 0.5f));
  EXPECT_EQ(AudioOf(*engine).SoundsRequested(), 1);
}

TEST_F(FeedbackPlayerTest, BadFeedbackNamesThePlaceAndTheAuthoredOneLoads) {
  // An error about something absent (Type, or the Sound of a sound effect) names the effect; an
  // error about a given value names its field. The path with ".." must be refused while reading,
  // before anything is played.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"Effects": [{"Amplitude": 1}]})", "/Effects/0"},
      {R"({"Effects": [{"Type": "Explode"}]})", "/Effects/0/Type"},
      {R"({"Effects": [{"Type": "CameraShake", "Duration": -1}]})", "/Effects/0/Duration"},
      {R"({"Effects": [{"Type": "Sound"}]})", "/Effects/0"},
      {R"({"Effects": [{"Type": "Sound", "Sound": "../secret.wav"}]})", "/Effects/0/Sound"},
  };
  for (auto [json, place] : cases) {
    try {
      UseFeedback(json);
      ADD_FAILURE() << json << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.Place(), place) << json << ": " << e.what();
    }
  }
  auto punch = engine->Assets().Load<Feedback>("fx/punch.json");
  EXPECT_FALSE(punch->Effects.empty());
}

}  // namespace
}  // namespace crumble::host
