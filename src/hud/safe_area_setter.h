// Keeps a UI rectangle inside the device's safe area (clear of a notch or rounded corners): each
// frame, when the safe area changed, the rectangle's anchors are set to it as fractions of the
// screen. The anchors are also set again when only the screen's size changed (a resized window
// with the same emulated area), since the same pixels are then other fractions of it.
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
  Vec2 lastScreenSize{0.0f};
  host::Ref<host::ui::RectTransform> rect;
};

}  // namespace crumble
