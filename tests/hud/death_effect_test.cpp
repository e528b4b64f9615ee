/*
 * Checks the particle burst played when a body dies: its place and size follow from the body's
 * size and the effect's two factors, and it turns towards the camera. The burst is found through
 * the engine's list of particle systems, whose count also shows when the copy has gone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character/body_test_fixture.h"
#include "flow/game_level.h"
#include "host/asset_store.h"
#include "host/camera.h"
#include "host/fx/particle_system.h"
#include "hud/death_effect.h"

namespace crumble {
namespace {

class DeathEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    camera = engine->CreateObject("Camera")->AddComponent<host::Camera>();
    // Level with the body along z, so the direction to the camera is simple: (10, 8, 0), or (1, 0,
    // 0) once its height is dropped.
    camera->GetTransform().SetPosition(Vec3(10.0f, 8.0f, 0.0f));
    engine->CreateObject("Level")->AddComponent<GameLevel>();
    b = testing::MakeBody(*engine, {testing::MakeStage(1, 0)});
    b.root->GetTransform().SetPosition(Vec3(0.0f, 0.0f, 0.0f));
    effect = engine->CreateObject("Death Effect")->AddComponent<DeathEffect>();
    // Two different factors, so that mixing up height and scale would show.
    effect->HeightFactor = 2.0f;
    effect->ScaleFactor = 3.0f;
    effect->effectTemplate = engine->Assets().Load<host::ObjectTemplate>("templates/fx_death.json");
    engine->RunFrame();
  }
  std::unique_ptr<host::Engine> engine;
  host::Camera* camera = nullptr;
  testing::BodyParts b;
  DeathEffect* effect = nullptr;
};

TEST_F(DeathEffectTest, ABurstWhereTheBodyDiedFacingTheCameraThatRemovesItselfWhenDone) {
  // Counted first, so that the test depends on the difference and not on what else the scene
  // holds.
  size_t before = engine->Service<host::ParticleSystems>().All().size();
  b.controller->Die();
  // Read straight after Die, with no frame between: the burst starts within that call. The new
  // system is the last in the list.
  auto systems = engine->Service<host::ParticleSystems>().All();
  ASSERT_EQ(systems.size(), before + 1);
  host::ParticleSystem* burst = systems.back();
  EXPECT_TRUE(burst->IsPlaying());
  float size = b.body->Data()->CharacterSize();
  host::Transform& t = burst->GameObject().GetTransform();
  EXPECT_EQ(t.Position(), Vec3(0.0f, size * 2.0f, 0.0f));
  EXPECT_FLOAT_EQ(t.LocalScale().x, size * 3.0f);
  Vec3 forward = t.Forward();
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << "looks across the floor towards the camera";
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);

  // About 2.5 s, long enough for the burst to end and its object to be removed.
  for (int i = 0; i < 150; ++i) engine->RunFrame();
  EXPECT_EQ(engine->Service<host::ParticleSystems>().All().size(), before) << "the finished copy is gone";
}

TEST_F(DeathEffectTest, StraightBelowTheCameraTheCopyKeepsItsOrientation) {
  // Directly overhead, the offset across the floor is zero and gives no direction to turn to. The
  // copy must keep the identity rotation (w comes first) instead of one computed from a zero
  // vector.
  camera->GetTransform().SetPosition(Vec3(0.0f, 10.0f, 0.0f));
  host::SceneObject* copy = effect->PlayFor(b.controller);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTransform().Rotation(), Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace crumble
