#include <gtest/gtest.h>

#include "character/body_test_fixture.h"
#include "control/character_speed_setter.h"

namespace crumble {
namespace {

struct WalkingCapsule : host::Component {
  float MaxWalkSpeed = 0.0f;
};
const bool capsuleKnown =
    CharacterSpeedSetter::RegisterSpeedTarget<WalkingCapsule>([](WalkingCapsule& c, float s) { c.MaxWalkSpeed = s; });

TEST(CharacterSpeedSetterTest, SpeedGrowsWithTheBodyAndReachesTheMovementComponentFoundOnTheObject) {
  host::Engine engine;
  testing::BodyParts b = testing::MakeBody(engine, {testing::MakeStage(0, 0), testing::MakeStage(2, 1)}, true);
  b.root->SetActive(false);
  auto* capsule = b.root->AddComponent<WalkingCapsule>();
  auto* setter = b.root->AddComponent<CharacterSpeedSetter>();
  setter->InitialSpeed = 1.0f;
  setter->SizeToSpeedFactor = 2.0f;
  EXPECT_FLOAT_EQ(setter->CalculatedSpeed(), 1.0f) << "before the body has a stage";
  b.root->SetActive(true);
  engine.RunFrame();
  EXPECT_EQ(setter->Character.Get(), capsule) << "filled from the object when not authored";
  EXPECT_EQ(setter->CharacterController.Get(), b.controller);
  float first = b.body->Data()->CharacterSize();
  EXPECT_FLOAT_EQ(capsule->MaxWalkSpeed, 1.0f + first * 2.0f);
  b.body->Evolve();
  EXPECT_FLOAT_EQ(capsule->MaxWalkSpeed, 1.0f + b.body->Data()->CharacterSize() * 2.0f);
  EXPECT_GT(capsule->MaxWalkSpeed, 1.0f + first * 2.0f);
  engine.RunFrame();  // the old stage's flight mesh goes at the end of a frame
}

}  // namespace
}  // namespace crumble
