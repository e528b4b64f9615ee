#include "hud/character_layer_complete_effect.h"

#include "character/voxel_character.h"
#include "host/component_registry.h"
#include "host/fx/particle_system.h"

namespace crumble {
namespace {
const bool registered =
    host::RegisterComponent<CharacterLayerCompleteEffect>("CharacterLayerCompleteEffect", [](auto& type) {
      type.Field("Effect", &CharacterLayerCompleteEffect::Effect)
          .Field("Character", &CharacterLayerCompleteEffect::Character);
    });
}  // namespace

void CharacterLayerCompleteEffect::Start() { StartRoutine(SubscribeNextFrame()); }

host::Routine CharacterLayerCompleteEffect::SubscribeNextFrame() {
  // One frame late, so that the body's first stage, set up before the first frame, plays nothing.
  co_await host::NextFrame{};
  if (VoxelCharacter* body = Character.Get())
    body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
}

void CharacterLayerCompleteEffect::VoxelOnOnDataChanged() {
  host::ParticleSystem* effect = Effect.Get();
  if (!effect) return;
  effect->Clear();
  effect->Play();
}

}  // namespace crumble
