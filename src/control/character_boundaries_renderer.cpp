/*
 * Sizes and colours the floor outline from the body it refers to, and puts it back at its fixed
 * height in every LateUpdate.
 */
#include "control/character_boundaries_renderer.h"

#include "character/voxel_character.h"
#include "host/component_registry.h"
#include "host/mesh_renderer.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble {
namespace {
const bool registered =
    host::RegisterComponent<CharacterBoundariesRenderer>("CharacterBoundariesRenderer", [](auto& type) {
      type.Field("ScaleFactor", &CharacterBoundariesRenderer::ScaleFactor, 0.0f, 100.0f)
          .Field("Height", &CharacterBoundariesRenderer::Height, -100.0f, 100.0f)
          .Field("Character", &CharacterBoundariesRenderer::Character);
    });
}  // namespace

void CharacterBoundariesRenderer::Start() {
  VoxelCharacter* body = Character.Get();
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
  // The body may have been set up before this subscription, in which case that event was missed
  // and the size is applied here.
  if (body->Data()) VoxelOnOnDataChanged();
  // The colour is copied once; a later change of CharacterColor does not reach the outline through
  // this class.
  for (host::MeshRenderer* r : GameObject().GetComponentsInChildren<host::MeshRenderer>(true))
    r->MaterialColor = body->CharacterColor;
}

void CharacterBoundariesRenderer::VoxelOnOnDataChanged() {
  const VoxelCharacterData* data = Character ? Character->Data() : nullptr;
  if (!data) return;
  GetTransform().SetLocalScale(Vec3(ScaleFactor * data->CharacterSize()));
}

void CharacterBoundariesRenderer::LateUpdate() {
  host::Transform& t = GetTransform();
  Vec3 p = t.Position();
  // Only y is corrected, so x and z keep following the body; nothing is written when the height
  // already matches.
  if (p.y == Height) return;
  p.y = Height;
  t.SetPosition(p);
}

}  // namespace crumble
