// One row of a ranked list (the leaderboard's and the results screen's): its background image, its
// rectangle and its text.
#pragma once

#include "host/component.h"
#include "host/ref.h"
#include "host/ui/image.h"
#include "host/ui/rect_transform.h"
#include "host/ui/text_label.h"

namespace crumble {

class LeaderboardLabel : public host::Component {
 public:
  host::Ref<host::ui::Image> LabelBackground;
  host::Ref<host::ui::RectTransform> Rectanble;
  host::Ref<host::ui::TextLabel> Label;
};

}  // namespace crumble
