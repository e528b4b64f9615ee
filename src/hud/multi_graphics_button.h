// A button that tints every graphic on its object and its children together (a label over a
// background, an icon beside it), with its own state colours and fade, and no colour multiplier.
#pragma once

#include <vector>

#include "host/ref.h"
#include "host/ui/button.h"

namespace crumble::host::ui {
class Graphic;
}

namespace crumble {

class MultiGraphicsButton : public host::ui::Button {
 protected:
  void DoStateTransition(host::ui::SelectionState state, bool instant) override;

 private:
  /// Collected at the first transition that finds any (inactive ones included).
  std::vector<host::Ref<host::ui::Graphic>> graphics;
};

}  // namespace crumble
