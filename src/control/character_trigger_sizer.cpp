/*
 * Fills missing body and sphere references in Awake, then resizes the sphere from Start and on
 * each change of the body's data.
 */
#include "control/character_trigger_sizer.h"

#include "character/voxel_character.h"
#include "host/component_registry.h"
#include "host/physics/sphere_collider.h"
#include "host/scene_object.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<CharacterTriggerSizer>("CharacterTriggerSizer", [](auto& type) {
  type.Field("Character", &CharacterTriggerSizer::Character)
      .Field("Sphere", &CharacterTriggerSizer::Sphere)
      .Field("RadiusFactor", &CharacterTriggerSizer::RadiusFactor, host::Between(0.1, 100));
});
}  // namespace

void CharacterTriggerSizer::Awake() {
  // The sensor usually sits inside the body it senses for, so the body may also be an ancestor.
  if (!Character) Character.Reset(GameObject().GetComponentInChildren<VoxelCharacter>(true));
  // Runs only if the search downwards found nothing, so a body on the object or among its children
  // wins over an ancestor.
  if (!Character) Character.Reset(GameObject().GetComponentInParent<VoxelCharacter>());
  if (!Sphere) Sphere.Reset(GameObject().GetComponentInChildren<host::SphereCollider>(true));
}

void CharacterTriggerSizer::Start() {
  VoxelCharacter* body = Character.Get();
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { Resize(); });
  if (body->Data()) Resize();
}

void CharacterTriggerSizer::Resize() {
  const VoxelCharacterData* data = Character ? Character->Data() : nullptr;
  // Checked on each call, since Start subscribes even when no sphere was found.
  if (!data || !Sphere) return;
  // A CharacterSize of 3 with the default factor of 2 gives a radius of 6.
  Sphere->SetRadius(data->CharacterSize() * RadiusFactor);
}

}  // namespace crumble
