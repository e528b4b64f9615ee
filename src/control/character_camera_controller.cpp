/*
 * Sets the follow camera's offset from the size of the target body. Start resolves the target and
 * the camera and applies the first offset at once. Afterwards either a change of stage starts a
 * glide or every Update sets the offset directly, depending on UpdateCameraEveryFrame.
 */
#include "control/character_camera_controller.h"

#include <algorithm>

#include "character/voxel_character.h"
#include "character/voxel_character_data.h"
#include "control/character_controller.h"
#include "control/character_controller_player.h"
#include "host/camera_rig.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<CharacterCameraController>("CharacterCameraController", [](auto& type) {
  type.Field("Target", &CharacterCameraController::Target)
      .Field("Camera", &CharacterCameraController::Camera)
      .Field("OffsetDirection", &CharacterCameraController::OffsetDirection)
      .Field("ConstantOffset", &CharacterCameraController::ConstantOffset)
      .Field("OffsetFactor", &CharacterCameraController::OffsetFactor)
      .Field("ParamsUpdateDuration", &CharacterCameraController::ParamsUpdateDuration, 0.0f, 3600.0f)
      .Field("ParamsUpdateEase", &CharacterCameraController::ParamsUpdateEase)
      .Field("UpdateCameraEveryFrame", &CharacterCameraController::UpdateCameraEveryFrame);
});
}  // namespace

Vec3 CharacterCameraController::OffsetFor(float size) const {
  // With OffsetFactor 4, ConstantOffset 2 and size 0.5 the direction is multiplied by 2 + 2 = 4.
  return OffsetDirection * OffsetFactor * size + OffsetDirection * ConstantOffset;
}

void CharacterCameraController::Start() {
  if (!Target) {
    if (auto* player = host::FindObjectOfType<CharacterControllerPlayer>()) Target = player->Voxel();
  }
  transposer = Camera.Get();
  VoxelCharacter* target = Target.Get();
  // A camera that already follows something keeps its authored target.
  if (transposer && target && !transposer->Follow) {
    // The participant's root walks; the body below it also jumps, which the camera should not.
    auto* participant = target->GameObject().GetComponentInParent<CharacterController>();
    transposer->Follow = participant ? &participant->GetTransform() : &target->GetTransform();
    transposer->SnapNextFrame();
  }
  if (!target) return;
  target->OnDataChanged.Subscribe(GetLifetime(), [this] { TargetOnOnDataChanged(); });
  // No glide here, since there is no earlier body size to move from.
  if (target->Data()) UpdateCameraParams(false);
}

void CharacterCameraController::TargetOnOnDataChanged() {
  // In every-frame mode the next Update applies the new size, so a glide would only be cancelled
  // there.
  if (!UpdateCameraEveryFrame) UpdateCameraParams(true);
}

void CharacterCameraController::Update() {
  if (UpdateCameraEveryFrame) UpdateCameraParams(false);
}

void CharacterCameraController::UpdateCameraParams(bool smoothly) {
  // Cancelled before anything else, so that an old glide cannot overwrite the offset set below.
  // The offset itself stays where it stood and becomes the start of the next glide.
  offsetUpdateTween.Cancel();
  VoxelCharacter* target = Target.Get();
  if (!transposer || !target || !target->Data()) return;
  Vec3 to = OffsetFor(target->Data()->CharacterSize());
  if (!smoothly) {
    transposer->SetFollowOffset(to);
    return;
  }
  Vec3 from = transposer->GetFollowOffset();
  // The callback captures the camera reference and both end points by value, so it does not depend
  // on this component's fields while it runs.
  host::Ref<host::CameraRig> rig = transposer;
  offsetUpdateTween.Start(ParamsUpdateDuration, ParamsUpdateEase, [rig, from, to](float u) {
    // The clamp holds an ease that overshoots at the end points: between lengths 2 and 4, u = 1.1
    // still gives 4.
    if (host::CameraRig* camera = rig.Get()) camera->SetFollowOffset(from + (to - from) * std::clamp(u, 0.0f, 1.0f));
  });
}

}  // namespace crumble
