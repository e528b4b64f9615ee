// Keeps a UI rectangle over a point of the 3D world: late in each frame, after the world moved, the
// target's anchored position becomes the point's place in its parent rectangle, plus an offset.
// The position counts from the parent's pivot, so the target's anchors sit at that pivot (both
// centred, the usual case).
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"
#include "host/transform.h"
#include "host/ui/rect_transform.h"

namespace crumble {

class UiRectPin : public host::Component {
 public:
  host::Ref<host::Transform> PinTo;
  /// [Units: canvas units]
  Vec2 Offset{0.0f};
  host::Ref<host::ui::RectTransform> Target;

  void Start() override;
  void LateUpdate() override;

 private:
  host::Ref<host::ui::RectTransform> targetParent;
};

}  // namespace crumble
