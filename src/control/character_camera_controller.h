// Moves the follow camera back as the player's body grows: the follow offset is a fixed direction
// scaled by a length that grows linearly with the body's CharacterSize. After an evolution the
// offset glides to its new value over a short eased transition; optionally it is recomputed every
// frame without one. A transition cut by the next evolution continues from where the offset stood.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"
#include "host/timeline.h"
#include "host/tween.h"

namespace crumble::host {
class CameraRig;
}

namespace crumble {

class VoxelCharacter;

class CharacterCameraController : public host::Component {
 public:
  /// The body whose size drives the offset; none: the player's body, found before the first frame.
  host::Ref<VoxelCharacter> Target;
  /// The follow camera. When it follows nothing, it is set to follow the target's participant.
  host::Ref<host::CameraRig> Camera;
  /// Direction (and unit length) of the follow offset.
  Vec3 OffsetDirection{0.0f};
  /// Size-independent part of the offset length. [Units: world]
  float ConstantOffset = 0.0f;
  /// Offset length added per unit of CharacterSize.
  float OffsetFactor = 0.0f;
  /// Seconds of the transition after an evolution. [Limit: >= 0]
  float ParamsUpdateDuration = 0.0f;
  host::Ease ParamsUpdateEase = host::Ease::Linear;
  /// Recompute the offset every frame, without transition.
  bool UpdateCameraEveryFrame = false;

  /// The follow offset for a body of CharacterSize `size`.
  Vec3 OffsetFor(float size) const;
  /// Applies the offset for the target's current CharacterSize, gliding when `smoothly`.
  void UpdateCameraParams(bool smoothly = true);
  bool IsTransitioning() const { return offsetUpdateTween.IsRunning(); }

  void Start() override;
  void Update() override;

 private:
  void TargetOnOnDataChanged();

  host::CameraRig* transposer = nullptr;
  host::Tween offsetUpdateTween;
};

}  // namespace crumble
