// The movement capsule in the real Bullet world: ground, walls and voxel-sized steps as box
// colliders, the capsule driven by its movement direction through headless frames.
#include <gtest/gtest.h>

#include <cmath>

#include "host/engine.h"
#include "host/physics/box_collider.h"
#include "host/physics/capsule_collider.h"
#include "host/physics/character_movement.h"
#include "host/physics/physics_scene.h"
#include "host/physics/rigid_body.h"
#include "host/physics/sphere_collider.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble::host {
namespace {

// The walls and steps in these tests are sized in this unit. The 0.12 step height set in Walker
// lies between one unit (0.1) and two (0.2), so one is climbable and two are not.
constexpr float Voxel = 0.1f;

class CharacterMovementTest : public ::testing::Test {
 protected:
  CharacterMovementTest() {
    Box(Vec3(0, -0.5f, 0), Vec3(40, 1, 40));  // the ground, its top at y = 0
  }

  // Takes the middle and the full edge lengths, so a box standing on the ground needs a center.y
  // of half its height. It gets no RigidBody; a test that wants a moving piece adds one itself.
  BoxCollider* Box(Vec3 center, Vec3 size, int layer = 0) {
    SceneObject* o = engine.CreateObject("Box");
    o->SetLayer(layer);
    o->GetTransform().SetPosition(center);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }

  // `at` is where the feet are, not the middle of the capsule: a walker standing on the ground
  // reads y = 0.
  CharacterMovement* Walker(Vec3 at, float radius = 0.125f) {
    SceneObject* o = engine.CreateObject("Walker");
    o->SetLayer(8);
    o->GetTransform().SetPosition(at);
    auto* movement = o->AddComponent<CharacterMovement>();
    movement->SetRadius(radius);
    movement->SetHeight(radius);
    // Every layer blocks except 7, so boxes on the default layer 0 and on 6 stop the walker, while
    // pieces put on 7 do not.
    movement->BlockingLayers = ~LayerBit(7);
    movement->StepHeight = 0.12f;
    return movement;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }

  // The fixture is built anew for each test, so objects left behind by one test never reach the
  // next.
  Engine engine;
};

TEST_F(CharacterMovementTest, WalksAtTheFractionOfItsSpeedThatTheDirectionAsks) {
  CharacterMovement* m = Walker(Vec3(0, 0, 0));
  m->MaxWalkSpeed = 2.0f;
  // High enough to reach full speed within one 0.02 s step (1000 × 0.02 = 20 m/s, against the 2
  // asked), so the distance checked below has almost no run-up in it.
  m->MaxAcceleration = 1000.0f;
  Frames(10);
  EXPECT_TRUE(m->IsGrounded());
  m->SetMovementDirection(Vec3(0, 0, 100));  // long vectors count as 1
  Frames(61);
  EXPECT_NEAR(m->GetTransform().Position().z, 2.0f, 0.1f);
  EXPECT_NEAR(m->GetTransform().Position().y, 0.0f, 0.01f);
  m->SetMovementDirection(Vec3(0.5f, 0, 0));
  Frames(10);
  // Half a direction vector asks for half the speed: 0.5 × 2 = 1 m/s.
  EXPECT_NEAR(glm::length(m->Velocity()), 1.0f, 1e-3f);
  m->SetMovementDirection(Vec3(NAN, 0, 0));
  Frames(30);
  EXPECT_FLOAT_EQ(glm::length(m->Velocity()), 0.0f) << "a non-finite direction is no direction";
  // A NaN that got into the position would stay, since adding to NaN gives NaN again.
  EXPECT_TRUE(std::isfinite(m->GetTransform().Position().x));
}

TEST_F(CharacterMovementTest, StopsAtAWallAtAnySpeed) {
  // At 50 m/s one 0.02 s step covers 1 m, ten times the thickness of the wall, so comparing only
  // the end points of a step would miss it.
  for (float speed : {2.0f, 20.0f, 50.0f}) {
    CharacterMovement* m = Walker(Vec3(0, 0, 0));
    // A wall one voxel thick, its near face at z = 2.
    BoxCollider* wall = Box(Vec3(0, 0.5f, 2.0f + Voxel / 2), Vec3(4, 1, Voxel), 6);
    m->MaxWalkSpeed = speed;
    m->MaxAcceleration = 1e6f;
    m->SetMovementDirection(Vec3(0, 0, 1));
    Frames(60);
    float z = m->GetTransform().Position().z;
    // With a radius of 0.125 the centre must stop at z = 1.875; from 1.855 to 1.876 is accepted.
    EXPECT_LE(z, 2.0f - m->Radius() + 1e-3f) << speed << " m/s";
    EXPECT_GE(z, 2.0f - m->Radius() - 0.02f) << speed << " m/s: it should reach the wall";
    // Each speed starts from the same spot with its own wall, so both objects must be gone before
    // the next round.
    engine.DestroyImmediate(&m->GameObject());
    engine.DestroyImmediate(&wall->GameObject());
  }
}

TEST_F(CharacterMovementTest, SlidesAlongAWallItMeetsAtAnAngle) {
  CharacterMovement* m = Walker(Vec3(0, 0, 0));
  Box(Vec3(0, 0.5f, 1.05f), Vec3(10, 1, Voxel));
  m->SetMovementDirection(Vec3(1, 0, 1));
  Frames(90);
  Vec3 p = m->GetTransform().Position();
  EXPECT_LT(p.z, 1.0f);
  // x and z advance alike until the capsule touches at z = 1 - 0.125, when x is about 0.875.
  // Getting past 1.5 therefore takes sliding after the touch.
  EXPECT_GT(p.x, 1.5f) << "the part of the move along the wall goes on";
}

// Two walkers go side by side in lanes 2 m apart, each toward its own obstacle spanning z = 1 to
// 2.
TEST_F(CharacterMovementTest, ClimbsAOneVoxelStepButNotATwoVoxelWall) {
  CharacterMovement* climber = Walker(Vec3(-1, 0, 0));
  CharacterMovement* blocked = Walker(Vec3(1, 0, 0));
  Box(Vec3(-1, Voxel / 2, 1.5f), Vec3(0.6f, Voxel, 1.0f), 6);  // one voxel high
  Box(Vec3(1, Voxel, 1.5f), Vec3(0.6f, 2 * Voxel, 1.0f), 6);   // two voxels high
  climber->SetMovementDirection(Vec3(0, 0, 1));
  blocked->SetMovementDirection(Vec3(0, 0, 1));
  Frames(45);
  EXPECT_GT(climber->GetTransform().Position().z, 1.2f);
  EXPECT_NEAR(climber->GetTransform().Position().y, Voxel, 0.01f) << "standing on the step";
  EXPECT_LT(blocked->GetTransform().Position().z, 1.0f - blocked->Radius() + 1e-3f);
  EXPECT_NEAR(blocked->GetTransform().Position().y, 0.0f, 0.01f);
  // Down the far side of the step it follows the ground.
  Frames(60);
  EXPECT_GT(climber->GetTransform().Position().z, 2.2f);
  EXPECT_NEAR(climber->GetTransform().Position().y, 0.0f, 0.01f);
  EXPECT_TRUE(climber->IsGrounded());
}

TEST_F(CharacterMovementTest, FallsOffAnEdgeUnderGravity) {
  // A platform 1 m high, its edge at z = 1.
  Box(Vec3(0, 0.5f, 0), Vec3(2, 1, 2), 6);
  CharacterMovement* m = Walker(Vec3(0, 1, 0));
  Frames(5);
  EXPECT_TRUE(m->IsGrounded());
  m->SetMovementDirection(Vec3(0, 0, 1));
  // Gathered over all frames, because by the last one the walker has landed and reads as grounded
  // again.
  bool wasAirborne = false;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    wasAirborne = wasAirborne || !m->IsGrounded();
  }
  EXPECT_TRUE(wasAirborne);
  EXPECT_GT(m->GetTransform().Position().z, 1.0f);
  EXPECT_NEAR(m->GetTransform().Position().y, 0.0f, 0.01f) << "landed on the ground below";
}

TEST_F(CharacterMovementTest, FallingPiecesDoNotStopIt) {
  CharacterMovement* m = Walker(Vec3(0, 0, 0));
  SceneObject* piece = engine.CreateObject("Piece");
  piece->SetLayer(7);
  piece->GetTransform().SetPosition(Vec3(0, 0.05f, 0.6f));
  piece->AddComponent<BoxCollider>()->SetSize(Vec3(Voxel));
  piece->AddComponent<RigidBody>();
  m->SetMovementDirection(Vec3(0, 0, 1));
  Frames(60);
  EXPECT_GT(m->GetTransform().Position().z, 1.5f);
}

// No direction is set, so only the push out of the wall can move the walker. At radius 0.5 the
// capsule reaches 0.2 past the near face, and the centre must retreat to about z = -0.2.
TEST_F(CharacterMovementTest, GrowingInsideAWallPushesItOut) {
  CharacterMovement* m = Walker(Vec3(0, 0, 0));
  Box(Vec3(0, 0.5f, 0.35f), Vec3(4, 1, Voxel), 6);  // near face at z = 0.3
  Frames(5);
  m->SetRadius(0.5f);
  m->SetHeight(0.5f);
  Frames(5);
  EXPECT_LE(m->GetTransform().Position().z, 0.3f - 0.5f + 0.01f);
  ASSERT_NE(m->Collider(), nullptr);
  EXPECT_FLOAT_EQ(m->Collider()->Radius(), 0.5f) << "the capsule in the world grows with it";
}

TEST_F(CharacterMovementTest, IsDrawnBetweenItsFixedSteps) {
  CharacterMovement* m = Walker(Vec3(0, 0, 0));
  m->MaxAcceleration = 1e6f;
  Frames(3);
  m->SetMovementDirection(Vec3(0, 0, 1));
  // 60 fps frames against 50 Hz steps: the drawn position advances every frame, evenly.
  std::vector<float> drawn;
  for (int i = 0; i < 12; ++i) {
    Frames(1);
    drawn.push_back(m->GetTransform().Position().z);
  }
  // Without blending, a frame would advance by a whole step (0.04) or by nothing, and nothing is
  // 0.033 off, beyond the tolerance. The first frames are skipped while the motion starts up.
  for (size_t i = 4; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i] - drawn[i - 1], 2.0f / 60.0f, 0.012f) << i;
}

}  // namespace
}  // namespace crumble::host
