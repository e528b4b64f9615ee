// The particle effects of a participant's attacks: when an attack hits something, the effect of its
// kind (the jump's impact or the ground slam) is cleared and played from the start; an attack that
// hit nothing plays nothing. The slam grows with the body: its uniform scale is the CharacterSize.
#pragma once

#include <cstdint>

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host {
class ParticleSystem;
}

namespace crumble {

class CharacterController;
enum class AttackType : int32_t;

class CharacterVfx : public host::Component {
 public:
  host::Ref<CharacterController> controller;
  host::Ref<host::ParticleSystem> impactParticle;
  host::Ref<host::ParticleSystem> slamParticle;

  void Start() override;

 private:
  void VoxelOnOnDataChanged();
  void ControllerOnOnAttackPerformed(AttackType type, bool hit);
};

}  // namespace crumble
