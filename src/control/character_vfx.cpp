/*
 * Connects two events to particle effects: a performed attack that hit restarts the effect for its
 * type, and a change of the body's data rescales the slam effect.
 */
#include "control/character_vfx.h"

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "host/component_registry.h"
#include "host/fx/particle_system.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<CharacterVfx>("CharacterVfx", [](auto& type) {
  type.Field("controller", &CharacterVfx::controller)
      .Field("impactParticle", &CharacterVfx::impactParticle)
      .Field("slamParticle", &CharacterVfx::slamParticle);
});
}  // namespace

void CharacterVfx::Start() {
  CharacterController* c = controller.Get();
  if (!c) return;
  c->OnAttackPerformed.Subscribe(GetLifetime(), [this](std::pair<AttackType, bool> attack) {
    ControllerOnOnAttackPerformed(attack.first, attack.second);
  });
  // The attack subscription above does not depend on the body, so effects still play without one;
  // only the scaling is skipped.
  if (VoxelCharacter* body = c->Voxel()) {
    body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
    if (body->Data()) VoxelOnOnDataChanged();
  }
}

void CharacterVfx::VoxelOnOnDataChanged() {
  CharacterController* c = controller.Get();
  const VoxelCharacterData* data = c && c->Voxel() ? c->Voxel()->Data() : nullptr;
  if (host::ParticleSystem* slam = slamParticle.Get(); slam && data) slam->SetUniformScale(data->CharacterSize());
}

void CharacterVfx::ControllerOnOnAttackPerformed(AttackType type, bool hit) {
  if (!hit) return;
  // Every type other than JUMP selects the slam. PerformAttack throws for types besides JUMP and
  // GROUND before it raises the event, so from there this means GROUND.
  host::ParticleSystem* effect = type == AttackType::JUMP ? impactParticle.Get() : slamParticle.Get();
  if (!effect) return;
  effect->Clear();
  effect->Play();
}

}  // namespace crumble
