// The countdown before play: "3", "2", "1" until the level's StartTime, then the counter hides.
#pragma once

#include "host/component.h"
#include "host/ref.h"
#include "host/ui/text_label.h"

namespace crumble {

class GameLevel;

class LevelStartCounter : public host::Component {
 public:
  host::Ref<host::ui::TextLabel> Label;

  void Start() override;
  void Update() override;

 private:
  host::Ref<GameLevel> level;
};

}  // namespace crumble
