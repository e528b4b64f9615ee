/*
 * Checks who wears the crown among three bodies standing 3 units apart. Each test changes points
 * or kills a body, then runs a frame, as the crown is moved by the frame update.
 */
#include <gtest/gtest.h>

#include "character/body_test_fixture.h"
#include "flow/game_level.h"
#include "hud/crown_effect.h"

namespace crumble {
namespace {

class CrownEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.CreateObject("Level")->AddComponent<GameLevel>();
    for (int i = 0; i < 3; ++i) {
      bodies.push_back(testing::MakeBody(engine, {testing::MakeStage(i, 0)}, i == 0, "Body " + std::to_string(i)));
      bodies.back().root->GetTransform().SetPosition(Vec3(float(i) * 3.0f, 0.0f, 0.0f));
    }
    crown = engine.CreateObject("Crown")->AddComponent<CrownEffect>();
    engine.RunFrame();
  }
  Vec3 CrownAt() { return crown->GetTransform().Position(); }
  host::Engine engine;
  std::vector<testing::BodyParts> bodies;
  CrownEffect* crown = nullptr;
};

TEST_F(CrownEffectTest, NobodyWithPointsHidesTheCrownAndTheLeaderWearsIt) {
  engine.RunFrame();
  // With all points at zero the crown is parked far below the level, still active.
  EXPECT_EQ(CrownAt(), Vec3(0.0f, -1000.0f, 0.0f));

  // The later body gets its points first, so the order of scoring cannot explain why the earlier
  // one wins.
  bodies[2].body->Points = 4;
  bodies[1].body->Points = 4;
  engine.RunFrame();
  float size = bodies[1].body->Data()->CharacterSize();
  EXPECT_EQ(CrownAt(), bodies[1].body->InnerCube()->Position() + Vec3(0.0f, size * 1.5f, 0.0f))
      << "equal points: the earlier in the level's list";
  EXPECT_FLOAT_EQ(crown->GetTransform().LocalScale().x, size * crown->ScaleFactor);

  // Body 2 holds 4 points as well, so the crown must pass to it, at x = 6, on the next frame.
  bodies[1].controller->Kill(0.1f);
  engine.RunFrame();
  EXPECT_NEAR(CrownAt().x, bodies[2].body->InnerCube()->Position().x, 1e-5f) << "a destroyed body loses the crown";
}

}  // namespace
}  // namespace crumble
