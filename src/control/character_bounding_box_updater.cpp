/*
 * Resizes the visibility box from the active stage's sizes, once at the start if a stage is set
 * and again at each change of stage.
 */
#include "control/character_bounding_box_updater.h"

#include "character/voxel_character.h"
#include "host/component_registry.h"
#include "host/scene_object.h"
#include "util/bounding_box.h"

namespace crumble {
namespace {
const bool registered =
    host::RegisterComponent<CharacterBoundingBoxUpdater>("CharacterBoundingBoxUpdater", [](auto& type) {
      type.Field("Character", &CharacterBoundingBoxUpdater::Character).Field("Box", &CharacterBoundingBoxUpdater::Box);
    });
}  // namespace

void CharacterBoundingBoxUpdater::Awake() {
  // An authored reference wins; the search only fills an empty one, and does so before Start
  // subscribes through it.
  if (!Character) Character.Reset(GameObject().GetComponentInChildren<VoxelCharacter>(true));
  if (!Box) Box.Reset(GameObject().GetComponentInChildren<BoundingBox>(true));
}

void CharacterBoundingBoxUpdater::Start() {
  VoxelCharacter* body = Character.Get();
  if (!body) return;
  body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
  // Covers a body whose first setup was announced before this subscription.
  if (body->Data()) VoxelOnOnDataChanged();
}

void CharacterBoundingBoxUpdater::VoxelOnOnDataChanged() {
  const VoxelCharacterData* data = Character ? Character->Data() : nullptr;
  if (!data || !Box) return;
  // For sizes 0.25 and 0.125 the edge is 0.25 + 0.0625 = 0.3125.
  Box->SetSize(data->CharacterSize() + data->VoxelSize() * 0.5f);
}

}  // namespace crumble
