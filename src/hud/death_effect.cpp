/*
 * Plays a burst for each death the level reports. Start subscribes PlayFor to the level's death
 * event, and PlayFor copies the template, scales it, turns it and starts its particle systems
 * last, when the transform is final.
 */
#include "hud/death_effect.h"

#include <cmath>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "flow/game_level.h"
#include "host/camera.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/fx/particle_system.h"
#include "host/object_template.h"
#include "host/transform.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<DeathEffect>("DeathEffect", [](auto& type) {
  type.Field("HeightFactor", &DeathEffect::HeightFactor, -100.0f, 100.0f)
      .Field("ScaleFactor", &DeathEffect::ScaleFactor, 0.0f, 100.0f)
      .Field("effectTemplate", &DeathEffect::effectTemplate);
});
}  // namespace

void DeathEffect::Start() {
  level.Reset(host::FindObjectOfType<GameLevel>());
  if (GameLevel* l = level.Get())
    l->OnCharacterDeath.Subscribe(GetLifetime(), [this](CharacterController* c) { PlayFor(c); });
}

host::SceneObject* DeathEffect::PlayFor(CharacterController* character) {
  VoxelCharacter* body = character ? character->Voxel() : nullptr;
  if (!effectTemplate || !body || !body->Data()) return nullptr;
  float size = body->Data()->CharacterSize();
  Vec3 at = character->GetTransform().Position();
  // A CharacterSize of 2 and a HeightFactor of 1.5 lift the copy by 3. The quaternion is the
  // identity, w first, and stays if no turn is made below.
  host::SceneObject* copy = host::Instantiate(*effectTemplate, at + Vec3(0.0f, 1.0f, 0.0f) * size * HeightFactor,
                                              Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) return nullptr;
  copy->GetTransform().SetLocalScale(Vec3(size * ScaleFactor));
  // The angle turns the copy's +Z axis towards the camera: with the camera straight along +X,
  // atan2(1, 0) gives 90 degrees. Without a main camera the burst still plays, unturned.
  if (host::Camera* camera = host::Camera::Main()) {
    Vec3 look = camera->GetTransform().Position() - at;
    // Dropping the height leaves a turn about the vertical axis alone, so the burst stays upright
    // under a high camera.
    look.y = 0.0f;
    // Straight below the camera there is no horizontal direction: the copy keeps its orientation.
    if (look.x * look.x + look.z * look.z > 1e-12f)
      copy->GetTransform().SetRotation(glm::angleAxis(std::atan2(look.x, look.z), Vec3(0.0f, 1.0f, 0.0f)));
  }
  for (host::ParticleSystem* system : copy->GetComponentsInChildren<host::ParticleSystem>()) system->Play();
  return copy;
}

}  // namespace crumble
