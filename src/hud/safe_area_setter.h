// Keeps a UI rectangle inside the device's safe area (clear of a notch or rounded corners): each
// frame, when the safe area changed, the rectangle's anchors are set to it as fractions of the
// screen.
#pragma once

#include "host/component.h"
#include "host/ref.h"
#include "host/ui/rect_transform.h"

namespace crumble {

class SafeAreaSetter : public host::Component {
 public:
  void Start() override;
  void Update() override;
  /// Sets the anchors to `area` (screen pixels) and remembers it.
  void ApplySafeArea(host::ui::Rect area);

 private:
  host::ui::Rect lastSafeArea;
  host::Ref<host::ui::RectTransform> rect;
};

}  // namespace crumble
