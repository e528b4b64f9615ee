// A screen of the UI: an object with a UI group that is shown (alpha 1, active) or hidden (alpha 0,
// inactive) as a whole. When `group` is not authored, the group on the same object is used (one is
// added when there is none).
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host::ui {
class UiGroup;
}

namespace crumble {

class Screen : public host::Component {
 public:
  host::Ref<host::ui::UiGroup> group;

  host::ui::UiGroup* Group();
  /// Alpha 1, then activates the screen's object.
  void Enable();
  /// Alpha 0, then deactivates the screen's object.
  void Disable();

  void Awake() override;
};

}  // namespace crumble
