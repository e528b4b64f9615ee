/*
 * Follows one participant through its attack chain and checks what comes out at each link. Tests
 * raise predictions by hand, run frames until a chosen game time, and compare the recorded
 * intentions and performed attacks. An intention comes at once from a prediction, but the
 * performed attack needs frames in between, because the animation has to reach its impact first.
 * Further tests cover the walk blend, the jump height, death, and an animator held back by a
 * level's countdown.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "character/body_test_fixture.h"
#include "control/character_animation.h"
#include "control/collisions_predictor.h"
#include "flow/game_level.h"
#include "host/animator.h"
#include "host/asset_store.h"

namespace crumble {
namespace {

using testing::MakeBody;
using testing::MakeStage;

// One participant wired as the body templates wire it: predictor → controller → animation link →
// the real body animator (content/animations) → impact → controller.
class CharacterControllerTest : public ::testing::Test {
 protected:
  // The choice is made in the constructor because GoogleTest calls SetUp after it, and SetUp must
  // already know whether to create the level.
  explicit CharacterControllerTest(bool withLevel = false) : withLevel(withLevel) {}

  void SetUp() override {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    if (withLevel) level = engine->CreateObject("Level")->AddComponent<GameLevel>();
    b = MakeBody(*engine, {MakeStage(0, 0), MakeStage(1, 0)}, true);
    predictor = b.root->AddComponent<CollisionsPredictor>();
    animator = b.root->AddComponent<host::Animator>();
    animator->Controller = engine->Assets().Load<host::AnimatorController>("animations/body_animator.json");
    animation = b.root->AddComponent<CharacterAnimation>();
    animation->JumpAttackTriggerParameter.ParameterString = "JumpAttack";
    animation->GroundAttackTriggerParameter.ParameterString = "GroundAttack";
    animation->SpeedParameter.ParameterString = "Speed";
    animation->CharacterController.Reset(b.controller);
    animation->Animator.Reset(animator);
    b.controller->CollisionsPredictor.Reset(predictor);
    b.controller->CharacterAnimation.Reset(animation);
    predictor->VoxelCharacter.Reset(b.body);
    b.controller->OnAttackIntention.Subscribe([this](AttackType t) { intentions.push_back(t); });
    b.controller->OnAttackPerformed.Subscribe([this](std::pair<AttackType, bool> p) { performed.push_back(p.first); });
    engine->RunFrame();
  }

  // The time is absolute on the game clock. A time already passed runs no frame at all; otherwise
  // the run stops on the first frame at or beyond it.
  void RunUntil(float time) {
    while (host::GameTime() < time) engine->RunFrame();
  }
  void RunSeconds(float seconds) { RunUntil(host::GameTime() + seconds); }

  bool withLevel;
  std::unique_ptr<host::Engine> engine;
  GameLevel* level = nullptr;
  testing::BodyParts b;
  CollisionsPredictor* predictor = nullptr;
  host::Animator* animator = nullptr;
  CharacterAnimation* animation = nullptr;
  std::vector<AttackType> intentions;
  std::vector<AttackType> performed;
};

TEST_F(CharacterControllerTest, PredictionsBecomeIntentionsAfterTheCoolDown) {
  // Raising the event directly skips the predictor's own collision check, so the test needs no
  // colliders and passes null for the one found.
  predictor->OnPotentialGroundCollision.Raise(nullptr);
  EXPECT_TRUE(intentions.empty()) << "no intention while the game clock is below one second";
  RunUntil(1.0f);
  predictor->OnPotentialGroundCollision.Raise(nullptr);
  predictor->OnPotentialEnemyCollider.Raise(nullptr);
  EXPECT_EQ(intentions, std::vector<AttackType>{AttackType::GROUND}) << "only the first of two within a second";
  RunSeconds(1.0f);
  // An enemy prediction asks for a jump attack, as a jump collision does; only a ground collision
  // asks for a ground attack. Waiting a full second before each one clears the cool-down of the
  // intention before it.
  predictor->OnPotentialEnemyCollider.Raise(nullptr);
  RunSeconds(1.0f);
  predictor->OnPotentialJumpCollision.Raise(nullptr);
  EXPECT_EQ(intentions, (std::vector<AttackType>{AttackType::GROUND, AttackType::JUMP, AttackType::JUMP}));
}

TEST_F(CharacterControllerTest, IntentionPlaysTheAttackWhoseImpactPerformsIt) {
  RunUntil(1.0f);
  predictor->OnPotentialEnemyCollider.Raise(nullptr);
  engine->RunFrame();
  EXPECT_TRUE(animator->IsInState("JumpAttack"));
  float highest = 0.0f;
  // The offset rises and falls again within the animation, so the highest value over 20 frames, a
  // third of a second, is kept. Frames only sample the curve and can miss its exact top, hence the
  // tolerance of 0.02.
  for (int i = 0; i < 20; ++i) {
    engine->RunFrame();
    highest = std::max(highest, b.jump->GetTransform().LocalPosition().y);
  }
  // The jump rises to the body's jump height: 0.5 + 0.25 × 0.5.
  EXPECT_NEAR(highest, 0.625f, 0.02f);
  EXPECT_FLOAT_EQ(b.jump->MaxHeightOffset(), 0.625f);
  RunSeconds(0.3f);
  EXPECT_EQ(performed, std::vector<AttackType>{AttackType::JUMP}) << "performed once, at the impact";
  EXPECT_TRUE(animator->IsInState("Locomotion"));
  EXPECT_FLOAT_EQ(b.jump->Offset, 0.0f);

  RunUntil(2.1f);  // the cool-down counts from the intention
  predictor->OnPotentialGroundCollision.Raise(nullptr);
  RunSeconds(0.6f);
  EXPECT_EQ(performed, (std::vector<AttackType>{AttackType::JUMP, AttackType::GROUND}));
}

TEST_F(CharacterControllerTest, DestroyedBodyStillAnimatesButPerformsNothing) {
  RunUntil(1.0f);
  b.controller->Kill(0.125f);
  predictor->OnPotentialGroundCollision.Raise(nullptr);
  engine->RunFrame();
  EXPECT_EQ(intentions, std::vector<AttackType>{AttackType::GROUND});
  EXPECT_TRUE(animator->IsInState("GroundAttack")) << "the animation still plays";
  // On a living body this type throws, as the test of unknown types shows. No error here means
  // that the destroyed state is checked before the type.
  b.controller->PerformAttack(AttackType(7));  // no error either once destroyed
  EXPECT_TRUE(performed.empty());
}

TEST_F(CharacterControllerTest, UnknownAttackTypeIsAnError) {
  EXPECT_THROW(b.controller->PerformAttack(AttackType(7)), std::invalid_argument);
  // The list is still empty, so the type is refused before any listener hears of the attack.
  EXPECT_TRUE(performed.empty());
  b.controller->PerformAttack(AttackType::GROUND);  // no destruction helper: performed, hit nothing
  EXPECT_EQ(performed, std::vector<AttackType>{AttackType::GROUND});
}

TEST_F(CharacterControllerTest, WalkBlendFollowsMovementAtOneUnitPerSecond) {
  // The blend changes by at most 1/60 in each frame of 1/60 s, however far the body moves. Thirty
  // moving frames give 29/60, and the twelve standing frames that follow take off 12/60, leaving
  // 17/60.
  for (int i = 0; i < 30; ++i) {
    b.root->GetTransform().SetPosition(Vec3(0.01f * float(i + 1), 0.0f, 0.0f));
    engine->RunFrame();
  }
  // The first frame only records the position; the blend rises in the other 29.
  EXPECT_NEAR(animation->SpeedParameterValue(), 29.0f / 60.0f, 1e-4f);
  EXPECT_NEAR(animator->GetFloat("Speed"), animation->SpeedParameterValue(), 1e-6f);
  for (int i = 0; i < 12; ++i) engine->RunFrame();
  EXPECT_NEAR(animation->SpeedParameterValue(), 17.0f / 60.0f, 1e-4f);
}

TEST_F(CharacterControllerTest, JumpHeightFollowsTheStage) {
  // Offset is a fraction of the jump height: 0.5 × 0.625 = 0.3125.
  b.jump->Offset = 0.5f;
  engine->RunFrame();
  EXPECT_FLOAT_EQ(b.jump->GetTransform().LocalPosition().y, 0.3125f);
  // Consuming 56 voxels brings the body to its second stage, of size 0.5, whose jump height is 0.5
  // + 0.5 × 0.5 = 0.75.
  b.body->ConsumeVirtually(56);
  engine->RunFrame();
  EXPECT_FLOAT_EQ(b.jump->MaxHeightOffset(), 0.75f);
}

TEST_F(CharacterControllerTest, DieAnnouncesTheDeathToAParticipantStillInPlaceThenRemovesIt) {
  std::vector<std::string> seen;
  // The listener records the state while the event is being raised. A participant removed before
  // the announcement would show up as "inactive" or "no body", and the order of the entries shows
  // that the listeners run in the order they subscribed.
  b.controller->OnDeath.Subscribe([&](CharacterController* dead) {
    seen.push_back(dead == b.controller ? "self" : "other");
    seen.push_back(dead->GameObject().ActiveInHierarchy() ? "active" : "inactive");
    seen.push_back(dead->Voxel() && dead->Voxel()->Data() ? "body" : "no body");
  });
  b.controller->OnDeath.Subscribe([&](CharacterController*) { seen.push_back("second listener"); });
  b.controller->Die();
  EXPECT_EQ(seen, (std::vector<std::string>{"self", "active", "body", "second listener"}));
  EXPECT_FALSE(b.root->ActiveSelf());
  EXPECT_FALSE(b.body->GameObject().ActiveInHierarchy()) << "the body goes with it";

  // A participant nobody listens to is removed all the same.
  testing::BodyParts lonely = MakeBody(*engine, {MakeStage(0, 0)});
  engine->RunFrame();
  lonely.controller->Die();
  EXPECT_FALSE(lonely.root->ActiveSelf());
}

// Runs the same fixture with a level in the scene, whose countdown keeps the animator disabled.
class CharacterControllerInLevelTest : public CharacterControllerTest {
 protected:
  CharacterControllerInLevelTest() : CharacterControllerTest(true) {}
};

TEST_F(CharacterControllerInLevelTest, AnimatorWaitsForTheLevelToStart) {
  RunUntil(1.5f);
  // At 1.5 s the first second is over, so the intention is accepted although the animator is still
  // disabled. Its trigger has to survive until the level starts.
  predictor->OnPotentialGroundCollision.Raise(nullptr);
  // The margin of 0.05 s is three frames, so the frame that RunUntil stops on still lies before
  // the start.
  RunUntil(level->StartTime() - 0.05f);
  EXPECT_FALSE(animator->Enabled());
  EXPECT_TRUE(performed.empty()) << "no attack reaches its impact during the countdown";
  RunUntil(level->StartTime() + 0.5f);
  EXPECT_TRUE(animator->Enabled());
  EXPECT_EQ(performed, std::vector<AttackType>{AttackType::GROUND})
      << "the pending trigger plays once the level starts";
}

}  // namespace
}  // namespace crumble
