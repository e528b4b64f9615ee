/*
 * Drives particle systems with effects written inline as JSON and compares counts, positions,
 * sizes and colours with values worked out by hand. MakeSystem creates an object with a system but
 * does not start it; a test calls Play, then advances time with Simulate in chosen steps, or with
 * RunFrame where the engine's own loop matters. BuildDrawData gives the particles as cube
 * instances, with the position in xyz and the size in w. The last tests cover refused effects and
 * the authored ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "host/fx/particle_system.h"
#include "host/transform.h"

namespace crumble::host {
namespace {

// Takes the engine from Engine::Current(), so an engine must exist by then; the fixture makes it
// in SetUp.
std::shared_ptr<ParticleEffect> EffectOf(const std::string& text) {
  ReadContext ctx(Engine::Current(), "fx/test.json");
  return ParticleEffect::FromJson(Json::parse(text), ctx);
}

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<Engine>(options);
  }
  ParticleSystem* MakeSystem(const std::string& effect, Vec3 at = Vec3(0.0f)) {
    SceneObject* o = engine->CreateObject("Effect");
    o->GetTransform().SetPosition(at);
    auto* system = o->AddComponent<ParticleSystem>();
    // Each system gets an effect parsed for it alone, and the effect has to be in place before
    // Play.
    system->Effect = EffectOf(effect);
    return system;
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(ParticleSystemTest, BurstLeavesWhenPlayedAndParticlesDieAtTheEndOfTheirLives) {
  ParticleSystem* s = MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 30}], "Duration": 0.5, "Lifetime": [0.5, 0.5],
                                     "StartSpeed": [1, 1], "Shape": {"Type": "Sphere", "Radius": 0}})");
  EXPECT_EQ(s->ParticleCount(), 0) << "nothing before Play";
  s->Play();
  EXPECT_EQ(s->ParticleCount(), 30) << "the burst at time 0 is out in the frame it was played";
  // Radius 0 starts the particles at the centre, so at speed 1 each is 0.25 away after 0.25 s,
  // whichever way it flies.
  s->Simulate(0.25f);
  ASSERT_EQ(s->BuildDrawData().size(), 30u);
  for (const CubeInstance& c : s->BuildDrawData()) EXPECT_NEAR(glm::length(Vec3(c.positionSize)), 0.25f, 1e-4f);
  // 0.25 + 0.3 = 0.55 s is past both the lifetime and the duration of 0.5 s, so nothing is left
  // and nothing more can come.
  s->Simulate(0.3f);
  EXPECT_EQ(s->ParticleCount(), 0);
  EXPECT_FALSE(s->IsAlive());
}

TEST_F(ParticleSystemTest, RateCapAndLoopingCycle) {
  ParticleSystem* s = MakeSystem(R"({"Rate": 100, "Duration": 0.5, "Looping": true, "Lifetime": [10, 10],
                                     "MaxParticles": 80, "Bursts": [{"Time": 0.25, "Count": 5}]})");
  // Lifetimes of 10 s outlast the 1.6 s simulated here, so the counts below are pure emission. The
  // first 0.2 s at 100 per second give 20.
  s->Play();
  s->Simulate(0.2f);
  EXPECT_EQ(s->ParticleCount(), 20);
  s->Simulate(0.2f);
  EXPECT_EQ(s->ParticleCount(), 45) << "20 more from the rate and the burst of 5";
  s->Simulate(0.2f);  // wraps: the cycle starts again and its burst is armed again
  EXPECT_TRUE(s->IsPlaying());
  // 0.6 s in total, less one cycle of 0.5 s, leaves 0.1 s.
  EXPECT_NEAR(s->CycleTime(), 0.1f, 1e-4f);
  // Another second would add 100 from the rate alone to the 65 already there, far over the cap of
  // 80.
  s->Simulate(1.0f);
  EXPECT_EQ(s->ParticleCount(), 80) << "MaxParticles holds";
  // Stop ends the emission and Clear removes the particles; a system with either still going on
  // would count as alive.
  s->Stop();
  s->Clear();
  EXPECT_EQ(s->ParticleCount(), 0);
  EXPECT_FALSE(s->IsAlive());
}

TEST_F(ParticleSystemTest, PlayStartsTheCycleAgainAndBurstsFireAgain) {
  ParticleSystem* s = MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 10}], "Duration": 2, "Lifetime": [5, 5]})");
  s->Play();
  s->Simulate(0.5f);
  // Clear first, because the old particles live 5 s and would otherwise be counted with the new
  // ones. The cycle stood at 0.5 s, past the burst, so the 10 can only come from Play starting it
  // over.
  s->Clear();
  s->Play();
  EXPECT_EQ(s->ParticleCount(), 10) << "cleared and played from the start";
}

TEST_F(ParticleSystemTest, ShapesSpaceAndScale) {
  // Hemisphere: every direction points up. Cone of 0 degrees: straight up.
  ParticleSystem* h = MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 200}], "StartSpeed": [1, 1],
                                     "Shape": {"Type": "Hemisphere", "Radius": 0}})",
                                 Vec3(5, 0, 0));
  h->Play();
  h->Simulate(0.1f);
  for (const CubeInstance& c : h->BuildDrawData()) EXPECT_GE(c.positionSize.y, 0.0f);
  ParticleSystem* cone = MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 10}], "StartSpeed": [2, 2],
                                        "StartSize": [0.1, 0.1], "Shape": {"Type": "Cone", "Angle": 0}})");
  // The scale is set before Play. With it, the speed is 2 * 3 = 6, which makes 3 units in 0.5 s,
  // and the size is 0.1 * 3 = 0.3.
  cone->SetUniformScale(3.0f);
  cone->Play();
  cone->Simulate(0.5f);
  for (const CubeInstance& c : cone->BuildDrawData()) {
    EXPECT_NEAR(c.positionSize.y, 3.0f, 1e-4f) << "speeds scale with the system";
    EXPECT_NEAR(c.positionSize.w, 0.3f, 1e-5f) << "sizes too";
  }
  // Local space: the particles move with the object.
  ParticleSystem* local =
      MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 3}], "StartSpeed": [0, 0], "Space": "Local"})");
  local->Play();
  // Moved after the burst and with no Simulate in between, so the object's position must be
  // applied when the draw data is built.
  local->GetTransform().SetPosition(Vec3(0, 0, 7));
  for (const CubeInstance& c : local->BuildDrawData()) EXPECT_FLOAT_EQ(c.positionSize.z, 7.0f);
}

TEST_F(ParticleSystemTest, SizeAndColourOverLifeAndGravity) {
  ParticleSystem* s = MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 1}], "Lifetime": [1, 1], "StartSpeed": [0, 0],
                                     "StartSize": [0.2, 0.2], "StartColor": "#ff0000", "Gravity": [0, -10, 0],
                                     "SizeOverLife": [[0, 1], [1, 0]], "ColorOverLife": [[0, "#ffffffff"], [1, "#ffffff00"]]})");
  s->Play();
  // Must stay a single step: velocity is updated before position, so the result depends on the
  // step size. Two steps of 0.25 s would give -0.625 and -1.25, together -1.875 instead of -2.5.
  s->Simulate(0.5f);
  auto data = s->BuildDrawData();
  ASSERT_EQ(data.size(), 1u);
  // Half of the 1 s life is over, so both curves stand at their middle: size 0.2 * 0.5 = 0.1,
  // alpha 0.5.
  EXPECT_NEAR(data[0].positionSize.w, 0.1f, 1e-5f);
  EXPECT_NEAR(data[0].color.a, 0.5f, 1e-3f);
  // The colour over life multiplies the start colour: white times red stays red, only alpha
  // changes.
  EXPECT_FLOAT_EQ(data[0].color.r, 1.0f);
  EXPECT_FLOAT_EQ(data[0].color.g, 0.0f);
  EXPECT_NEAR(data[0].positionSize.y, -2.5f, 1e-4f) << "one step of 0.5 s under gravity: v = -5, moved -2.5";
}

TEST_F(ParticleSystemTest, FinishedCopyRemovesItselfWhenAskedAndRegistryFollowsEnabledSystems) {
  ParticleSystem* s = MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 4}], "Duration": 0.1, "Lifetime": [0.2, 0.2],
                                     "StopAction": "Destroy"})");
  ParticleSystem* kept =
      MakeSystem(R"({"Bursts": [{"Time": 0, "Count": 4}], "Duration": 0.1, "Lifetime": [0.2, 0.2]})");
  EXPECT_EQ(engine->Service<ParticleSystems>().All().size(), 2u);
  // A handle that can be asked after the component is gone. `s` itself must not be used once the
  // loop below has run.
  Lifetime alive = s->GetLifetime();
  engine->RunFrame();
  EXPECT_FALSE(alive.expired()) << "a copy never played stays";
  s->Play();
  kept->Play();
  // Enough frames to outlast the 0.1 s of emission and the 0.2 s the particles live.
  for (int i = 0; i < 30; ++i) engine->RunFrame();
  EXPECT_TRUE(alive.expired()) << "the finished copy is gone";
  // `kept` has finished as well, but without a StopAction it stays and remains listed.
  EXPECT_EQ(engine->Service<ParticleSystems>().All(), std::vector<ParticleSystem*>{kept});
  // Deactivating the object takes its system off the list without destroying it.
  kept->GameObject().SetActive(false);
  EXPECT_TRUE(engine->Service<ParticleSystems>().All().empty());
}

TEST_F(ParticleSystemTest, BadEffectsNameFileAndPlace) {
  struct Case {
    const char* json;
    const char* place;
  };
  // Ranges are refused when reversed or when a lifetime could be 0. Keys over life must go forward
  // in time: 0.2 after 0.5 is reported at the second key's time, /SizeOverLife/1/0.
  const Case cases[] = {
      {R"({"Duration": 0})", "/Duration"},
      {R"({"Lifetime": [1, 0.5]})", "/Lifetime"},
      {R"({"Lifetime": [0, 1]})", "/Lifetime"},
      {R"({"MaxParticles": 0})", "/MaxParticles"},
      {R"({"Bursts": [{"Time": 3, "Count": 1}]})", "/Bursts/0"},
      {R"({"Bursts": [{"Count": -1}]})", "/Bursts/0/Count"},
      {R"({"Shape": {"Type": "Torus"}})", "/Shape/Type"},
      {R"({"Shape": {"Type": 9}})", "/Shape/Type"},
      {R"({"Shape": {"Angle": 120}})", "/Shape/Angle"},
      {R"({"SizeOverLife": [[0.5, 1], [0.2, 1]]})", "/SizeOverLife/1/0"},
      {R"({"ColorOverLife": [[0, "red"]]})", "/ColorOverLife/0/1"},
      {R"({"Rate": 1e9})", "/Rate"},
      {R"({"Space": "Galaxy"})", "/Space"},
      {R"({"Sparkle": true})", "/Sparkle"},
  };
  for (const Case& c : cases) {
    try {
      // The result is dropped; only the error matters.
      EffectOf(c.json);
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "fx/test.json");
      EXPECT_EQ(e.Place(), c.place) << c.json << ": " << e.what();
    }
  }
}

TEST_F(ParticleSystemTest, EveryAuthoredEffectLoads) {
  for (const char* path : {"fx/slam.json", "fx/impact.json", "fx/stage_up.json", "fx/death.json"}) {
    auto effect = engine->Assets().Load<ParticleEffect>(path);
    ASSERT_TRUE(effect) << path;
    // An effect may use bursts or a rate; having neither would load without an error and show
    // nothing.
    EXPECT_FALSE(effect->Bursts.empty() && effect->Rate == 0.0f) << path << " emits nothing";
  }
}

}  // namespace
}  // namespace crumble::host
