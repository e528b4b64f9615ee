// Steering the player in real levels: a drag walks the body to a house, which it breaks and
// gathers; the capsule and the follow camera keep up with the body's growth.
#include <gtest/gtest.h>

#include "character/voxel_character.h"
#include "character/voxel_character_data.h"
#include "control/character_camera_controller.h"
#include "control/character_controller_ai.h"
#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "host/camera.h"
#include "host/camera_rig.h"
#include "host/physics/character_movement.h"
#include "scenario/body_scenario_fixture.h"
#include "scenario/game_run.h"

namespace crumble {
namespace {

using namespace crumble::testing;

/// The drag (pixels) that walks toward `direction` on the ground, seen through `camera`.
Vec2 DragToward(const host::Camera& camera, Vec3 direction, float pixels) {
  // Projects the direction onto the camera's flattened axes. With forward (0, 0, 1), right is (1,
  // 0, 0), so walking toward +x at 80 pixels gives the drag (80, 0). Neither the view nor
  // `direction` may be purely vertical, since a zero ground vector cannot be normalized.
  Vec3 forward = camera.GetTransform().Forward();
  forward.y = 0.0f;
  forward = glm::normalize(forward);
  Vec3 right(forward.z, 0.0f, -forward.x);
  direction.y = 0.0f;
  direction = glm::normalize(direction);
  return Vec2(glm::dot(direction, right), glm::dot(direction, forward)) * pixels;
}

TEST(SteeringScenario, ADragTowardAHouseWalksThePlayerThereToBreakGatherAndGrow) {
  GameRun run;
  run.PlayLevel("level1");
  GameLevel* level = nullptr;
  // The level is looked up again after each frame because it does not exist until its scene has
  // loaded; 600 frames bound the wait.
  for (int i = 0; i < 600 && !(level && level->CurrentState() == GameLevelState::PLAYING); ++i) {
    run.RunFrames(1);
    level = run.engine.FindObjectOfType<GameLevel>();
  }
  ASSERT_TRUE(level && level->CurrentState() == GameLevelState::PLAYING);
  auto* player = run.engine.FindObjectOfType<CharacterControllerPlayer>();
  ASSERT_NE(player, nullptr);
  // The opponents stay out of it: they would compete for the tower's pieces or end the player.
  for (auto* opponent : run.engine.FindObjectsOfType<CharacterControllerAi>()) opponent->GameObject().SetActive(false);
  host::SceneObject* tower = nullptr;
  // The tower is found by name among the scene's roots only; with several of that name the last
  // one is used.
  for (auto& root : run.engine.ActiveScene()->Roots())
    if (root->Name() == "Tower") tower = root.get();
  ASSERT_NE(tower, nullptr);
  int pointsBefore = player->Voxel()->Points;
  Vec3 start = player->GetTransform().Position();
  Vec3 target = tower->GetTransform().Position();

  host::Input& input = run.engine.GetInput();
  Vec2 finger(270, 300);
  input.PressPointer(finger);
  run.RunFrames(1);  // down first: a move in the same frame would move where the drag starts
  float closest = 1e9f;
  // To the tower, then on round to its far side, as a player eats the rest of a house.
  Vec3 across = target - start;
  across.y = 0.0f;
  // The second goal lies 1.5 units beyond the tower's centre, on the line from the starting point.
  Vec3 farSide = target + glm::normalize(across) * 1.5f;
  for (int i = 0; i < 1500; ++i) {
    Vec3 here = player->GetTransform().Position();
    // Height is left out, and the minimum is kept because the body later moves on to the far side.
    closest = std::min(closest, glm::length(Vec3(target.x - here.x, 0, target.z - here.z)));
    // The first 900 frames (15 s) head for the tower, the remaining 600 (10 s) for the far side.
    Vec3 goal = i < 900 ? target : farSide;
    // The offset is taken from the fixed starting point of the finger, so the drag stays 80 pixels
    // long and is only re-aimed as the body and camera move.
    input.MovePointer(finger + DragToward(*host::Camera::Main(), goal - here, 80.0f));
    run.RunFrames(1);
  }
  input.ReleasePointer(finger);
  run.RunFrames(1);
  EXPECT_GT(glm::length(player->GetTransform().Position() - start), 2.0f) << "it walked";
  EXPECT_LT(closest, 1.5f) << "to the tower";
  EXPECT_GT(player->Voxel()->Points, pointsBefore + 20) << "breaking and gathering";
  EXPECT_GE(player->Voxel()->EvolutionStep(), 1) << "and growing";
}

class GrowthScenario : public ::testing::Test, public BodyScenario {};

TEST_F(GrowthScenario, TheCapsuleIsResizedInTheFrameOfTheEvolution) {
  // The cast is unchecked: the template has to carry a CharacterControllerPlayer.
  auto* player = static_cast<CharacterControllerPlayer*>(Spawn("templates/body_player.json", Vec3(0.0f)));
  RunFrames(2);
  host::CharacterMovement* capsule = player->Character();
  ASSERT_NE(capsule, nullptr);
  EXPECT_FLOAT_EQ(capsule->Radius(), player->Voxel()->Data()->CharacterSize() * 0.5f);
  // No frame runs between this call and the checks, so the capsule must be resized within Evolve
  // itself.
  player->Voxel()->Evolve();
  float size = player->Voxel()->Data()->CharacterSize();
  EXPECT_FLOAT_EQ(capsule->Radius(), size * 0.5f);
  EXPECT_FLOAT_EQ(capsule->Height(), size * 0.5f);
}

// Both pointers are borrowed; the components belong to the object created in the engine.
struct CameraScene {
  host::CameraRig* rig = nullptr;
  CharacterCameraController* controller = nullptr;
};

// Builds a rig whose authored offset differs from what the controller computes, so a glide between
// the two can be seen. Transitions last 0.5 s, or 30 frames.
CameraScene MakeCamera(host::Engine& engine) {
  host::SceneObject* object = engine.CreateObject("Follow Camera");
  CameraScene scene;
  scene.rig = object->AddComponent<host::CameraRig>();
  scene.rig->FollowOffset = Vec3(0, 3, -2);
  scene.controller = object->AddComponent<CharacterCameraController>();
  scene.controller->Camera = scene.rig;
  // This is a unit vector (0.64 + 0.36 = 1), so it gives a direction without scaling the distance.
  scene.controller->OffsetDirection = Vec3(0, 0.8f, -0.6f);
  scene.controller->ConstantOffset = 5.0f;
  scene.controller->OffsetFactor = 4.0f;
  scene.controller->ParamsUpdateDuration = 0.5f;
  scene.controller->ParamsUpdateEase = host::Ease::QuadOut;
  return scene;
}

TEST_F(GrowthScenario, ASecondEvolutionGlidesOnFromWhereTheFirstStood) {
  auto* player = Spawn("templates/body_player.json", Vec3(0.0f));
  // The body has its stage before the camera exists, which is why the controller takes the
  // matching offset at once.
  RunFrames(2);
  CameraScene camera = MakeCamera(*engine);
  RunFrames(1);
  float size = player->Voxel()->Data()->CharacterSize();
  EXPECT_EQ(camera.rig->FollowOffset, camera.controller->OffsetFor(size)) << "a body with a stage: no glide";
  EXPECT_EQ(camera.rig->Follow.Get(), &player->GetTransform()) << "the rig follows the participant";

  player->Voxel()->Evolve();
  // Ten of the 30 transition frames leave the offset between the old and the new stage, as the
  // next checks need.
  RunFrames(10);
  Vec3 between = camera.rig->FollowOffset;
  Vec3 first = camera.controller->OffsetFor(player->Voxel()->Data()->CharacterSize());
  EXPECT_NE(between, first);
  EXPECT_GT(glm::length(between), glm::length(camera.controller->OffsetFor(size)));
  player->Voxel()->Evolve();
  // Exact equality works because no frame has run since `between` was read.
  EXPECT_EQ(camera.rig->FollowOffset, between) << "no jump when the second transition starts";
  RunFrames(1);
  Vec3 next = camera.rig->FollowOffset;
  EXPECT_LT(glm::length(next - between), 0.5f);
  // With the frame above this makes 41 frames, past the 30 that the second transition takes.
  RunFrames(40);
  EXPECT_NEAR(
      glm::length(camera.rig->FollowOffset - camera.controller->OffsetFor(player->Voxel()->Data()->CharacterSize())),
      0.0f, 1e-4f);
  EXPECT_FALSE(camera.controller->IsTransitioning());
}

TEST_F(GrowthScenario, ATargetWithoutAStageGlidesFromTheAuthoredOffset) {
  CameraScene camera = MakeCamera(*engine);
  auto* player = Spawn("templates/body_player.json", Vec3(0.0f));  // starts after the camera
  RunFrames(1);
  // Must match the FollowOffset set in MakeCamera.
  Vec3 authored(0, 3, -2);
  EXPECT_LT(glm::length(camera.rig->FollowOffset - authored), 0.5f) << "it starts at the authored offset";
  EXPECT_TRUE(camera.controller->IsTransitioning());
  RunFrames(40);
  EXPECT_EQ(camera.rig->FollowOffset, camera.controller->OffsetFor(player->Voxel()->Data()->CharacterSize()));
  // The camera trails the body and looks at it.
  host::Transform& view = host::Camera::Main()->GetTransform();
  Vec3 toBody = glm::normalize(player->GetTransform().Position() - view.Position());
  // A dot product above 0.999 means the view points within about 2.6 degrees of the body.
  EXPECT_GT(glm::dot(view.Forward(), toBody), 0.999f);
}

}  // namespace
}  // namespace crumble
