// The AI controller: it halts its agent after predicted ground and jump collisions (also during
// the attack cool-down, but not for an enemy), releases it afterwards, keeps the agent's radius at
// half the body's size and turns the body to where the agent moves.
#include "control/character_controller_ai.h"

#include <gtest/gtest.h>

#include "character/body_test_fixture.h"
#include "host/clock.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/nav/navigation.h"
#include "host/physics/box_collider.h"
#include "host/transform.h"

namespace crumble {
namespace {

// The fixture leaves every test with a two-stage body on a floor, finished navigation and one
// frame already run. The raw pointers belong to the engine's objects, so they are valid only while
// the engine lives.
class CharacterControllerAiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    auto* ground = engine->CreateObject("Ground")->AddComponent<host::BoxCollider>();
    ground->SetSize(Vec3(20.0f, 1.0f, 20.0f));
    // A box one unit thick centred at -0.5 has its top face at y = 0, the height the body stands
    // at.
    ground->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
    b = testing::MakeBody(*engine, {testing::MakeStage(0, 0), testing::MakeStage(1, 0)});
    // The cast is unchecked: it relies on MakeBody giving an AI controller when the player
    // argument is left out.
    ai = static_cast<CharacterControllerAi*>(b.controller);
    agent = b.root->AddComponent<host::NavMeshAgent>();
    ai->Agent.Reset(agent);
    ai->OnAttackIntention.Subscribe([this](AttackType) { ++intentions; });
    host::Navigation::Of(*engine).Complete();  // the whole floor at once, as after a level's countdown
    engine->RunFrame();
  }
  void RunSeconds(float seconds) {
    // The target is taken from the game clock, so the run ends on the first frame at or past it
    // and may overshoot by part of a frame.
    float until = host::GameTime() + seconds;
    while (host::GameTime() < until) engine->RunFrame();
  }

  std::unique_ptr<host::Engine> engine;
  testing::BodyParts b;
  CharacterControllerAi* ai = nullptr;
  host::NavMeshAgent* agent = nullptr;
  int intentions = 0;
};

TEST_F(CharacterControllerAiTest, TakesOverTheTurningAndLetsTheAgentGo) {
  EXPECT_FALSE(agent->UpdateRotation);
  EXPECT_FALSE(agent->IsStopped);
  EXPECT_FLOAT_EQ(agent->Radius, 0.125f) << "half the first stage's CharacterSize";
}

TEST_F(CharacterControllerAiTest, AGroundPredictionHaltsTheAgentAlsoDuringTheCoolDown) {
  RunSeconds(1.1f);  // past the first cool-down
  ai->CollisionsPredictorOnOnPotentialGroundCollision(nullptr);
  EXPECT_EQ(intentions, 1);
  EXPECT_TRUE(agent->IsStopped);
  // Counted from the first prediction, the second comes at 0.5 s, the halted check at 1.2 s and
  // the released one at 1.6 s. The halt thus outlives 0.7 s after the latest prediction and is
  // over by 1.1 s.
  RunSeconds(0.5f);
  ai->CollisionsPredictorOnOnPotentialGroundCollision(nullptr);  // in the cool-down: no intention
  EXPECT_EQ(intentions, 1);
  RunSeconds(0.7f);
  EXPECT_TRUE(agent->IsStopped) << "the second prediction pushed the halt further";
  RunSeconds(0.4f);
  EXPECT_FALSE(agent->IsStopped);
  ai->CollisionsPredictorOnPotentialJumpCollision(nullptr);
  EXPECT_TRUE(agent->IsStopped) << "a jump collision halts too";
}

TEST_F(CharacterControllerAiTest, AnEnemyPredictionDoesNotHalt) {
  RunSeconds(1.1f);
  ai->CollisionsPredictorOnOnPotentialEnemyCollider(nullptr);
  EXPECT_EQ(intentions, 1);
  EXPECT_FALSE(agent->IsStopped);
}

TEST_F(CharacterControllerAiTest, AfterAnAttackThatHitNothingPredictionsDoNotHoldTheAgent) {
  // The second value of the pair says whether the attack hit anything. After a miss a ground
  // prediction leaves the agent moving, and the next hit lets predictions halt it again.
  ai->OnAttackPerformed.Raise({AttackType::GROUND, false});
  ai->CollisionsPredictorOnOnPotentialGroundCollision(nullptr);
  EXPECT_FALSE(agent->IsStopped) << "voxels out of the attack's reach must not hold the opponent for ever";
  ai->OnAttackPerformed.Raise({AttackType::GROUND, true});
  ai->CollisionsPredictorOnOnPotentialGroundCollision(nullptr);
  EXPECT_TRUE(agent->IsStopped);
}

TEST_F(CharacterControllerAiTest, ADestroyedBodyStaysHalted) {
  ai->CollisionsPredictorOnOnPotentialGroundCollision(nullptr);
  b.body->DestroyCharacter(0.1f);
  // A living body's agent is released within 1.1 s of the last prediction, as the cool-down test
  // shows, so 1.2 s is long enough to prove that this halt stays.
  RunSeconds(1.2f);
  EXPECT_TRUE(agent->IsStopped);
}

TEST_F(CharacterControllerAiTest, TheRadiusFollowsAnEvolutionInItsFrame) {
  b.body->Evolve();
  // No frame runs between the evolution and this check. The second stage's size is 0.5, and half
  // of it is 0.25.
  EXPECT_FLOAT_EQ(agent->Radius, 0.25f);
}

TEST_F(CharacterControllerAiTest, FacesWhereTheAgentMovesAndKeepsItsFacingStandingStill) {
  Quat before = b.root->GetTransform().Rotation();
  RunSeconds(0.2f);
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(b.root->GetTransform().Rotation(), before)), 1.0f, 1e-5f) << "no velocity, no turn";
  ASSERT_TRUE(agent->SetDestination(Vec3(3.0f, 0.0f, 0.0f)));
  RunSeconds(1.0f);
  Vec3 forward = b.root->GetTransform().Forward();
  EXPECT_GT(forward.x, 0.9f) << forward.x << ", " << forward.z;
  EXPECT_GT(b.root->GetTransform().Position().x, 0.3f) << "the agent moved the object";
}

}  // namespace
}  // namespace crumble
