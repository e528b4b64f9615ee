// The level-up text over a body: from the frame after the body's first stage was set up, every new
// stage shows one of levelUpActionLabelContent (every entry can be drawn) rising over the body. A
// scene without floating labels shows nothing.
#pragma once

#include <string>
#include <vector>

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class VoxelCharacter;
class ActionLabelsController;

class ConsumeActionIndicator : public host::Component {
 public:
  host::Ref<VoxelCharacter> character;
  std::vector<std::string> levelUpActionLabelContent;
  float offsetFactor = 1.0f;
  /// [Units: canvas units]
  float actionLabelAnimationOffset = 200.0f;
  /// [Units: seconds]
  float actionLabelAnimationDuration = 0.5f;

  void Start() override;

 private:
  host::Routine SubscribeNextFrame();
  void VoxelOnOnDataChanged();

  host::Ref<ActionLabelsController> actionLabelsController;
};

}  // namespace crumble
