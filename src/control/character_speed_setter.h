// Makes a participant walk faster as it grows: speed = InitialSpeed + CharacterSize ×
// SizeToSpeedFactor, applied to the player's movement component (its maximum walking speed) and to
// an opponent's navigation agent (its speed), whichever the participant has, on every change of
// stage (and once before the first frame when the body already has a stage). Missing references
// are filled from components on the same object.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

namespace host {
class CharacterMovement;
class NavMeshAgent;
}  // namespace host
class CharacterController;

class CharacterSpeedSetter : public host::Component {
 public:
  float InitialSpeed = 0.0f;
  float SizeToSpeedFactor = 0.0f;
  /// The player's movement component (optional).
  host::Ref<host::CharacterMovement> Character;
  /// An opponent's navigation agent (optional).
  host::Ref<host::NavMeshAgent> Agent;
  host::Ref<crumble::CharacterController> CharacterController;

  /// InitialSpeed + CharacterSize × SizeToSpeedFactor of the body's current stage (InitialSpeed
  /// before it has one).
  float CalculatedSpeed() const;

  void Awake() override;
  void Start() override;

 private:
  void VoxelOnOnDataChanged();
};

}  // namespace crumble
