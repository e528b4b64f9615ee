// Kills a body that has fallen out of the level: each frame its object is below y = −3.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class CharacterController;

class FallAutoDestroy : public host::Component {
 public:
  /// Below this world height the target is killed. [Units: world]
  static constexpr float KillHeight = -3.0f;

  host::Ref<CharacterController> Target;

  void Update() override;
};

/// An empty marker component that some scenes carry.
class VisibilityFlag : public host::Component {};

}  // namespace crumble
