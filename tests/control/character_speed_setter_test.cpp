#include <gtest/gtest.h>

#include "character/body_test_fixture.h"
#include "control/character_speed_setter.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/physics/character_movement.h"

namespace crumble {
namespace {

// The player's movement capsule and an opponent's agent, found on the participant's object, follow
// the body's size from its first stage on.
TEST(CharacterSpeedSetterTest, SpeedGrowsWithTheBodyForTheMovementCapsuleAndTheAgent) {
  host::Engine engine;
  for (bool player : {true, false}) {
    testing::BodyParts b = testing::MakeBody(engine, {testing::MakeStage(0, 0), testing::MakeStage(2, 1)}, player);
    b.root->SetActive(false);
    host::CharacterMovement* movement = player ? b.root->AddComponent<host::CharacterMovement>() : nullptr;
    host::NavMeshAgent* agent = player ? nullptr : b.root->AddComponent<host::NavMeshAgent>();
    auto* setter = b.root->AddComponent<CharacterSpeedSetter>();
    setter->InitialSpeed = 1.0f;
    setter->SizeToSpeedFactor = 2.0f;
    EXPECT_FLOAT_EQ(setter->CalculatedSpeed(), 1.0f) << "before the body has a stage";
    b.root->SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(setter->CharacterController.Get(), b.controller);
    auto speed = [&] { return player ? movement->MaxWalkSpeed : agent->Speed; };
    float first = b.body->Data()->CharacterSize();
    EXPECT_FLOAT_EQ(speed(), 1.0f + first * 2.0f) << (player ? "movement" : "agent");
    b.body->Evolve();
    EXPECT_FLOAT_EQ(speed(), 1.0f + b.body->Data()->CharacterSize() * 2.0f) << "in the frame of the evolution";
    EXPECT_GT(speed(), 1.0f + first * 2.0f);
    engine.RunFrame();  // the old stage's flight mesh goes at the end of a frame
  }
}

}  // namespace
}  // namespace crumble
