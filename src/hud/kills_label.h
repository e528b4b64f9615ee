// How many bodies the player has destroyed: "Kills: 3", rewritten only when the count changes.
#pragma once

#include "host/component.h"
#include "host/ref.h"
#include "host/ui/rect_transform.h"
#include "host/ui/text_label.h"

namespace crumble {

class CharacterControllerPlayer;

class KillsLabel : public host::Component {
 public:
  host::Ref<host::ui::TextLabel> Label;
  /// Its layout is rebuilt when the text changes (a background that fits the text).
  host::Ref<host::ui::RectTransform> RebuildTarget;

  void Start() override;
  void Update() override;

 private:
  void Show(int kills);

  int prevCount = 0;
  host::Ref<CharacterControllerPlayer> player;
};

}  // namespace crumble
