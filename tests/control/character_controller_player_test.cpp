// The player's steering: the drag of the direction detector turned into a ground direction
// relative to the camera, handed to the movement capsule in the same frame.
#include <gtest/gtest.h>

#include <cmath>

#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/physics/character_movement.h"
#include "host/transform.h"
#include "input/input_manager.h"
#include "input/touch_direction_detector.h"

namespace crumble {
namespace {

// A whole steering scene in one object: camera, optional level, player and input, linked before
// the first frame runs. The engine owns what the pointers refer to. The level is created only when
// the caller passes somewhere to store it, so the other tests have no countdown to wait for.
struct Steering {
  host::Engine engine;
  host::Camera* camera = nullptr;
  CharacterControllerPlayer* player = nullptr;
  host::CharacterMovement* movement = nullptr;

  explicit Steering(float pitchDegrees, float yawDegrees = 0.0f, GameLevel** level = nullptr) {
    host::SceneObject* cam = engine.CreateObject("Main Camera");
    cam->GetTransform().SetRotation(EulerDegrees(Vec3(pitchDegrees, yawDegrees, 0.0f)));
    camera = cam->AddComponent<host::Camera>();
    if (level) *level = engine.CreateObject("Level")->AddComponent<GameLevel>();
    // The player before the input, as in the level scenes: the input still goes first.
    host::SceneObject* body = engine.CreateObject("Player");
    movement = body->AddComponent<host::CharacterMovement>();
    player = body->AddComponent<CharacterControllerPlayer>();
    host::SceneObject* input = engine.CreateObject("Input");
    auto* manager = input->AddComponent<InputManager>();
    auto* direction = input->AddComponent<TouchDirectionDetector>();
    direction->manager = manager;
    player->character = movement;
    player->directionDetector = direction;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  Vec3 Direction() const { return movement->MovementDirection(); }
};

// The vector must not be zero: dividing by a zero length gives NaN, which makes the comparison
// that uses it fail.
Vec3 Unit(Vec3 v) { return v / glm::length(v); }

TEST(CharacterControllerPlayerTest, ADragUpTheScreenWalksTheWayTheCameraFacesAtAnyPitch) {
  // Pitch 90 looks straight down: the camera's up, flattened, is the way up the screen.
  for (float pitch : {0.0f, 30.0f, 60.0f, 89.9f, 90.0f}) {
    Steering s(pitch, 30.0f);
    s.engine.GetInput().PressPointer({200, 200});
    // The press gets a frame of its own, so that the drag has a starting point. The move from y
    // 200 to 260 is then a drag of 60 pixels, the length expected below.
    s.Frames(1);
    s.engine.GetInput().MovePointer({200, 260});
    s.Frames(1);
    Vec3 d = s.Direction();
    ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << pitch;
    EXPECT_NEAR(glm::length(d), 60.0f, 1e-3f) << "not normalised: any drag asks for full speed";
    EXPECT_NEAR(d.y, 0.0f, 1e-5f);
    // With a yaw of 30 degrees the heading on the ground is (0.5, 0, 0.866), whatever the pitch.
    Vec3 expected = Unit(Vec3(std::sin(glm::radians(30.0f)), 0.0f, std::cos(glm::radians(30.0f))));
    EXPECT_NEAR(glm::dot(Unit(d), expected), 1.0f, 1e-4f) << "pitch " << pitch;
  }
}

TEST(CharacterControllerPlayerTest, ScreenRightIsCameraRightOnTheGround) {
  // The arguments are the drag, the camera's forward and the camera's up. Facing +z, a drag of 10
  // to the right gives +x; facing +x, a drag of 10 upwards gives +x as well.
  EXPECT_NEAR(glm::length(CharacterControllerPlayer::DragToWorld({10, 0}, {0, 0, 1}, {0, 1, 0}) - Vec3(10, 0, 0)), 0.0f,
              1e-5f);
  EXPECT_NEAR(glm::length(CharacterControllerPlayer::DragToWorld({0, 10}, {1, 0, 0}, {0, 1, 0}) - Vec3(10, 0, 0)), 0.0f,
              1e-5f);
  // A drag with a NaN in it gives exactly zero, so no NaN reaches the movement capsule.
  EXPECT_EQ(CharacterControllerPlayer::DragToWorld({NAN, 1}, {0, 0, 1}, {0, 1, 0}), Vec3(0.0f));
  // Forward and up both point straight down here, so flattening either of them leaves no heading.
  Vec3 degenerate = CharacterControllerPlayer::DragToWorld({0, 5}, {0, -1, 0}, {0, -1, 0});
  EXPECT_NEAR(glm::length(degenerate), 5.0f, 1e-5f) << "no heading at all still gives a finite direction";
}

TEST(CharacterControllerPlayerTest, TheDragStartsTheMoveInItsOwnFrameHoldsAndStopsAtTheLift) {
  Steering s(45.0f);
  s.engine.GetInput().PressPointer({200, 200});
  s.Frames(1);
  EXPECT_EQ(s.Direction(), Vec3(0.0f));
  s.engine.GetInput().MovePointer({230, 200});
  s.Frames(1);
  EXPECT_GT(s.Direction().x, 0.0f) << "the frame the drag starts is the frame the capsule turns";
  s.Frames(60);  // the finger rests
  // The direction is measured from the point of the press and not from the last frame: a resting
  // finger still gives 230 - 200 = 30.
  EXPECT_NEAR(glm::length(s.Direction()), 30.0f, 1e-3f);
  Vec3 v = s.movement->Velocity();
  // Only the horizontal speed is compared, since this scene has no floor to hold the capsule up.
  EXPECT_NEAR(glm::length(Vec3(v.x, 0, v.z)), s.movement->MaxWalkSpeed, 1e-3f) << "full speed";
  s.engine.GetInput().ReleasePointer({230, 200});
  s.Frames(1);
  EXPECT_EQ(s.Direction(), Vec3(0.0f));
}

TEST(CharacterControllerPlayerTest, NoSteeringDuringTheCountdown) {
  GameLevel* level = nullptr;
  Steering s(45.0f, 0.0f, &level);
  s.Frames(1);
  level->SetStartTime(1.0f);
  s.engine.GetInput().PressPointer({200, 200});
  s.Frames(1);
  s.engine.GetInput().MovePointer({200, 300});
  // At sixty frames a second about 0.2 s have passed by the end of these frames, well before the
  // start at 1 s. The 60 frames further down carry the clock past it.
  s.Frames(10);
  EXPECT_EQ(s.Direction(), Vec3(0.0f));
  s.Frames(60);
  // The pointer has not moved since the countdown, so a drag begun then is kept and takes effect
  // when play begins.
  EXPECT_GT(s.Direction().z, 0.0f) << "steers once play has begun";
}

}  // namespace
}  // namespace crumble
