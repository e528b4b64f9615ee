// The link between a participant's controller and its animator: an attack intention sets the
// matching trigger, the attack animation's impact comes back through AttackAnimationEvent and is
// passed on as OnAttackPerformed (which the controller answers by performing the attack), and the
// walking blend follows whether the participant moved. During the level's countdown the animator
// is held disabled, so that the body stands still and no attack can reach its impact.
#pragma once

#include "control/attack_type.h"
#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/ref.h"
#include "util/hashed_string_parameter.h"

namespace crumble {

namespace host {
class Animator;
}
class CharacterController;
class GameLevel;

class CharacterAnimation : public host::Component {
 public:
  HashedStringParameter JumpAttackTriggerParameter;
  HashedStringParameter GroundAttackTriggerParameter;
  HashedStringParameter SpeedParameter;
  host::Ref<crumble::CharacterController> CharacterController;
  host::Ref<host::Animator> Animator;

  /// The attack animation's impact.
  host::Event<AttackType> OnAttackPerformed;

  /// Called by each attack animation at its impact with its own attack type.
  void AttackAnimationEvent(AttackType type);

  /// Current walking blend, 0 (standing) to 1 (walking).
  float SpeedParameterValue() const { return speedParameter; }

  void Start() override;
  void Update() override;

 private:
  void CharacterControllerOnOnAttackIntention(AttackType type);

  Vec3 lastPos{0.0f};
  float speedParameter = 0.0f;
  host::Ref<GameLevel> level;
};

}  // namespace crumble
