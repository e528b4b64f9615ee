/*
 * Places real enemies and voxels around a body and records, by name, which events its predictor
 * raises. Frames drive the regular checks, while the jump check is called directly. The recorded
 * names show both what was found and in which frame a check took place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/body_test_fixture.h"
#include "control/collisions_predictor.h"

namespace crumble {
namespace {

using namespace crumble::testing;

// A predictor on a first-stage body (CharacterSize 0.25: enemy box of half size 0.25, voxel sphere
// of radius 0.375) with real colliders around it.
struct PredictorRig {
  // The handlers capture this rig's address, so a rig must stay where it was built and not be
  // copied or moved.
  PredictorRig() {
    MakePool(engine);
    self = MakeBody(engine, {MakeStage(0, 0)}, true, "Self");
    AddBodyCollider(self, 0.15f);
    predictor = self.root->AddComponent<CollisionsPredictor>();
    predictor->VoxelCharacter.Reset(self.body);
    predictor->JumpOffseter.Reset(self.jump);
    predictor->VoxelsLayers = AttachedVoxelsMask;
    predictor->CharactersLayers = CharactersMask;
    predictor->OnPotentialEnemyCollider.Subscribe([this](host::Collider*) { events.push_back("enemy"); });
    predictor->OnPotentialGroundCollision.Subscribe([this](host::Collider*) { events.push_back("ground"); });
    predictor->OnPotentialJumpCollision.Subscribe([this](host::Collider*) { events.push_back("jump"); });
  }

  void AddEnemy(Vec3 at) {
    BodyParts other = MakeBody(engine, {MakeStage(0, 0)}, false, "Enemy");
    AddBodyCollider(other, 0.15f);
    other.root->GetTransform().SetPosition(at);
  }
  void AddVoxels(Vec3 at) { MakeStructure(engine, Block({0, 0, 0}, {2, 2, 2}), 0.1f, at); }

  host::Engine engine;
  BodyParts self;
  CollisionsPredictor* predictor = nullptr;
  std::vector<std::string> events;
};

TEST(CollisionsPredictorTest, ReportsAtMostOneThingPerCheckEnemyFirst) {
  struct Case {
    bool enemy, voxels;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {false, false, {}},
      {false, true, {"ground"}},
      {true, false, {"enemy"}},
      {true, true, {"enemy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "enemy " << c.enemy << ", voxels " << c.voxels);
    // Each case gets a new rig, so neither colliders nor recorded events carry over from the case
    // before.
    PredictorRig rig;
    if (c.enemy) rig.AddEnemy(Vec3(0.0f, 0.0f, 0.35f));
    if (c.voxels) rig.AddVoxels(Vec3(-0.05f, 0.05f, -0.3f));
    rig.engine.RunFrame();  // the first check, with Frequency 0
    EXPECT_EQ(rig.events, c.expected);
  }
}

TEST(CollisionsPredictorTest, FrequencySpacesTheChecks) {
  struct Case {
    int frequency;
    std::vector<int> checkedFrames;
  };
  // A frequency of 3 checks on frames 3 and 6. Both 0 and 1 check on every frame, so 0 is a valid
  // setting and does not switch the checks off.
  for (const Case& c : {Case{0, {1, 2, 3, 4, 5, 6}}, Case{1, {1, 2, 3, 4, 5, 6}}, Case{3, {3, 6}}}) {
    SCOPED_TRACE(c.frequency);
    PredictorRig rig;
    rig.predictor->Frequency = c.frequency;
    rig.AddVoxels(Vec3(-0.05f, 0.05f, -0.3f));
    std::vector<int> checked;
    for (int frame = 1; frame <= 6; ++frame) {
      size_t before = rig.events.size();
      rig.engine.RunFrame();
      // The voxels stay within reach throughout, so each check must raise an event, and a longer
      // list marks a frame in which one ran.
      if (rig.events.size() > before) checked.push_back(frame);
    }
    EXPECT_EQ(checked, c.checkedFrames);
  }
}

TEST(CollisionsPredictorTest, JumpCheckLooksAboveByTheJumpHeight) {
  PredictorRig rig;
  rig.AddVoxels(Vec3(-0.05f, 0.65f, -0.05f));  // above the body, out of the ground check's reach
  rig.engine.RunFrame();
  rig.engine.RunFrame();
  EXPECT_TRUE(rig.events.empty());
  // Raised by 0.625, the sphere of radius 0.375 covers 0.25 to 1.0 above its usual centre and so
  // reaches the voxels placed at 0.65. The call both returns true and raises the event.
  EXPECT_TRUE(rig.predictor->CheckJumpCollision()) << "the sphere is raised by the jump height, 0.625";
  EXPECT_EQ(rig.events, std::vector<std::string>{"jump"});
}

}  // namespace
}  // namespace crumble
