// Makes a body's walking speed grow with its size: speed = InitialSpeed + CharacterSize ×
// SizeToSpeedFactor, applied to the navigation agent on every change of stage (and once before
// the first frame when the body already has a stage).
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

namespace host {
class NavMeshAgent;
}
class CharacterController;

class CharacterSpeedSetter : public host::Component {
 public:
  float InitialSpeed = 0.0f;
  float SizeToSpeedFactor = 0.0f;
  /// Optional; filled from the same object when not authored.
  host::Ref<host::NavMeshAgent> Agent;
  host::Ref<crumble::CharacterController> CharacterController;

  /// InitialSpeed + CharacterSize × SizeToSpeedFactor of the body's current stage (InitialSpeed
  /// before it has one).
  float CalculatedSpeed() const;

  void Start() override;

 private:
  void VoxelOnOnDataChanged();
};

}  // namespace crumble
