// The human player's participant. Attacks happen as for every participant (predicted collisions);
// what the player controls is the direction of travel: each frame the drag of the finger is turned
// into a world direction relative to the camera's heading and handed to the body's movement
// capsule. The capsule's size follows the body's stage.
//
// Screen-right becomes camera-right on the ground and screen-up camera-forward on the ground. A
// camera looking straight down (or up) has no forward on the ground: its up vector, flattened,
// stands in for it, which is what the screen shows as up.
#pragma once

#include "control/character_controller.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host {
class Camera;
class CharacterMovement;
template <class T>
class TypeBuilder;
}  // namespace crumble::host

namespace crumble {

class GameLevel;
class TouchDirectionDetector;

class CharacterControllerPlayer : public CharacterController {
 public:
  /// The movement capsule that walks the player's body.
  host::Ref<host::CharacterMovement> character;
  /// Source of the drag vector.
  host::Ref<TouchDirectionDetector> directionDetector;

  host::CharacterMovement* Character() const { return character.Get(); }

  void Start() override;
  /// Steers, from the end of the level's countdown on.
  void Update() override;
  /// Sets the capsule's radius and height to half the body's CharacterSize.
  void UpdateCharacterParameters();

  /// The ground direction of a drag `d` (pixels, screen x right, y up) seen through a camera with
  /// these world axes. Its length is the drag's length; always finite.
  static Vec3 DragToWorld(Vec2 d, Vec3 cameraForward, Vec3 cameraUp);

  /// Adds this type's authored fields to its registration.
  static void DescribeOwnFields(host::TypeBuilder<CharacterControllerPlayer>& type);

 private:
  host::Ref<host::Camera> mainCam;
  host::Ref<GameLevel> level;
  bool inputWarning = false;
};

}  // namespace crumble
