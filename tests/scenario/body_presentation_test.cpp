/*
 * Checks that what is shown of a body, and the sensor around it, follow its attacks and its
 * evolution stage. The scenario base builds the engine, floor and camera in its constructor, then
 * SetUp spawns the player body and looks up its effects by child name. The tests call
 * PerformAttack and Evolve directly instead of waiting for play to cause them, and mostly compare
 * state before another frame runs. Expected sizes are computed from the body's current stage data,
 * which has to be read again after an evolution.
 */
#include <gtest/gtest.h>

#include <vector>

#include "control/character_boundaries_renderer.h"
#include "control/character_speed_setter.h"
#include "host/fx/feedback_player.h"
#include "host/fx/particle_system.h"
#include "host/mesh_renderer.h"
#include "host/physics/sphere_collider.h"
#include "physics/voxel_mesh_collider.h"
#include "scenario/body_scenario_fixture.h"
#include "util/bounding_box.h"

namespace crumble {
namespace {

using namespace crumble::testing;

// A missing child and a child without a particle system both give null, so the assertion in SetUp
// catches either kind of template mistake.
host::ParticleSystem* SystemNamed(host::SceneObject& root, const std::string& name) {
  host::SceneObject* o = root.FindChild(name);
  return o ? o->GetComponent<host::ParticleSystem>() : nullptr;
}

// The participant templates with their presentation: effects and feedback on hits, size-dependent
// speed, lift, outline and visibility box, the stage-up burst, the palette.
class BodyPresentationScenario : public ::testing::Test, public BodyScenario {
 protected:
  void SetUp() override {
    controller = Spawn("templates/body_player.json", Vec3(0.0f));
    root = &controller->GameObject();
    body = controller->Voxel();
    slam = SystemNamed(*root, "Slam Fx");
    impact = SystemNamed(*root, "Impact Fx");
    stageUp = SystemNamed(*root, "Stage Up Fx");
    punch = root->GetComponent<host::FeedbackPlayer>();
    // A fatal failure in SetUp keeps the test body from running, so the tests use these pointers
    // without checking them again.
    ASSERT_TRUE(slam && impact && stageUp && punch);
  }
  // Non-owning pointers, filled anew for each test because every test gets its own fixture and
  // engine.
  CharacterController* controller = nullptr;
  host::SceneObject* root = nullptr;
  VoxelCharacter* body = nullptr;
  host::ParticleSystem* slam = nullptr;
  host::ParticleSystem* impact = nullptr;
  host::ParticleSystem* stageUp = nullptr;
  host::FeedbackPlayer* punch = nullptr;
};

TEST_F(BodyPresentationScenario, AHitPlaysItsEffectAndFeedbackAMissPlaysNothing) {
  RunFrames(2);
  // Nothing in reach: the attack misses.
  controller->PerformAttack(AttackType::GROUND);
  // Both kinds are tried, so the zero sum below covers the slam as well as the impact effect.
  controller->PerformAttack(AttackType::JUMP);
  RunFrames(1);
  EXPECT_EQ(slam->ParticleCount() + impact->ParticleCount(), 0);
  EXPECT_EQ(punch->PlayCount(), 0);

  // A wall in reach: the ground attack breaks voxels and the slam bursts under the body.
  MakeStructure(*engine, Block({0, 0, 0}, {4, 4, 1}), 0.5f, Vec3(-0.75f, 0.25f, 0.4f), 2.0f);
  RunFrames(1);
  std::vector<bool> hits;
  // Subscribed after the two misses, so the list holds just the result of the attack that follows.
  // No frame runs before the list is compared, so the event has to fire inside PerformAttack.
  controller->OnAttackPerformed.Subscribe([&](std::pair<AttackType, bool> a) { hits.push_back(a.second); });
  controller->PerformAttack(AttackType::GROUND);
  ASSERT_EQ(hits, std::vector<bool>{true});
  EXPECT_GT(slam->ParticleCount(), 0);
  EXPECT_EQ(impact->ParticleCount(), 0) << "only the effect of the attack's kind";
  // The count runs on from the misses, which left it at 0. Only four frames have passed, well
  // short of the one-second cool-down before a body attacks on its own, so the single play belongs
  // to the call above.
  EXPECT_EQ(punch->PlayCount(), 1);
  EXPECT_FLOAT_EQ(slam->GetTransform().LocalScale().x, body->Data()->CharacterSize()) << "the slam grows with the body";
}

TEST_F(BodyPresentationScenario, AfterAnEvolutionSpeedLiftOutlineAndBoxChangeInTheSameFrame) {
  RunFrames(3);
  auto* speed = root->GetComponent<CharacterSpeedSetter>();
  host::Transform& visual = root->FindChild("Visual")->GetTransform();
  host::Transform& outline = root->FindChild("Outline")->GetTransform();
  BoundingBox* box = body->GameObject().GetComponent<BoundingBox>();
  ASSERT_TRUE(speed && box);
  const VoxelCharacterData* first = body->Data();
  // Half the body plus half a voxel: a size of 1 with voxels of 0.125 would give 0.5625.
  EXPECT_FLOAT_EQ(visual.LocalPosition().y, (first->CharacterSize() + first->VoxelSize()) / 2);
  EXPECT_FLOAT_EQ(outline.Position().y, 0.01f) << "the outline lies on the floor";
  EXPECT_EQ(stageUp->ParticleCount(), 0) << "the first stage plays no stage-up burst";

  // No frame runs between this call and the checks below, so speed, lift, outline, box and burst
  // must all be updated before Evolve returns.
  body->Evolve();
  const VoxelCharacterData* second = body->Data();
  ASSERT_NE(first, second);
  EXPECT_FLOAT_EQ(speed->CalculatedSpeed(), speed->InitialSpeed + second->CharacterSize() * speed->SizeToSpeedFactor);
  EXPECT_FLOAT_EQ(visual.LocalPosition().y, (second->CharacterSize() + second->VoxelSize()) / 2);
  EXPECT_FLOAT_EQ(outline.LocalScale().x, 1.6f * second->CharacterSize());
  // Extents are half sizes, hence the doubling. The box is half a voxel wider than the body: a
  // size of 1 with voxels of 0.125 would give 1.0625.
  EXPECT_FLOAT_EQ(box->Bounds().extents.x * 2, second->CharacterSize() + second->VoxelSize() * 0.5f);
  EXPECT_GT(stageUp->ParticleCount(), 0) << "a later stage bursts";
  RunFrames(1);  // the old stage's flight mesh goes at the end of a frame
}

// Each body senses the structures ahead of its blows: its trigger sphere, centred where its attacks
// are, reaches past the attack's radius at every stage, so what it breaks has all its boxes.
TEST_F(BodyPresentationScenario, EveryBodysStructureSensorOutreachesItsAttackAtEveryStage) {
  CharacterController* opponent = Spawn("templates/body_opponent.json", Vec3(3.0f, 0.0f, 0.0f));
  RunFrames(2);
  for (CharacterController* c : {controller, opponent}) {
    VoxelCharacter* voxels = c->Voxel();
    host::SceneObject* sensor = voxels->GameObject().FindChild("Structure Sensor");
    ASSERT_NE(sensor, nullptr) << c->GameObject().Name();
    auto* sphere = sensor->GetComponent<host::SphereCollider>();
    ASSERT_TRUE(sphere && sphere->IsTrigger() && sensor->GetComponent<VoxelColliderTrigger>());
    EXPECT_EQ(sphere->Center(), Vec3(0.0f));
    // The loop has no end condition because the number of stages comes from the template. Checking
    // comes before evolving, so the last stage is covered too.
    for (int stage = 0;; ++stage) {
      // AttackRadius is a multiple of the body's size: size 2 and radius 1.5 would give a reach of
      // 3, and the sensor would then have to exceed 3.5.
      float reach = voxels->Data()->CharacterSize() * c->AttackRadius;
      EXPECT_GT(sphere->Radius(), reach + voxels->Data()->CharacterSize() * 0.25f)
          << c->GameObject().Name() << " at stage " << stage;
      const VoxelCharacterData* before = voxels->Data();
      voxels->Evolve();
      // Evolving at the last stage leaves the data pointer unchanged, which ends the loop. The
      // bound below stops a body whose data would keep changing.
      if (voxels->Data() == before) break;
      ASSERT_LT(stage, 20);
    }
  }
  RunFrames(1);
}

TEST_F(BodyPresentationScenario, OpponentsTakeTheirColourFromThePaletteAndTheOutlineWearsIt) {
  std::vector<Rgba> seen;
  for (int i = 0; i < 12; ++i) {
    // The opponents stand one unit apart from x = 3 to x = 14, inside the floor, which ends at x =
    // 20.
    CharacterController* opponent = Spawn("templates/body_opponent.json", Vec3(3.0f + float(i), 0.0f, 0.0f));
    seen.push_back(opponent->Voxel()->CharacterColor);
  }
  RunFrames(2);
  CharacterController* last = host::FindObjectsOfType<CharacterController>().back();
  auto* outline = last->GameObject().FindChild("Outline Mesh")->GetComponent<host::MeshRenderer>();
  EXPECT_EQ(outline->MaterialColor, last->Voxel()->CharacterColor);
  std::sort(seen.begin(), seen.end(), [](Rgba a, Rgba b) { return a.r != b.r ? a.r < b.r : a.g < b.g; });
  // std::unique drops equal neighbours only, which is why the list is sorted first. The distance
  // to its result is the number of colours kept.
  EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 3) << "not every opponent wears the same colour";
}

}  // namespace
}  // namespace crumble
