// The stage-up burst on a body: from the frame after the body's first stage was set up, every
// change of stage clears the Effect's particles and plays it from the start.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host {
class ParticleSystem;
}

namespace crumble {

class VoxelCharacter;

class CharacterLayerCompleteEffect : public host::Component {
 public:
  host::Ref<host::ParticleSystem> Effect;
  host::Ref<VoxelCharacter> Character;

  void Start() override;

 private:
  host::Routine SubscribeNextFrame();
  void VoxelOnOnDataChanged();
};

}  // namespace crumble
