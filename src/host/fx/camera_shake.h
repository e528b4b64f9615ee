// Shakes the camera of its object: every shake added moves the camera by a random offset that
// decays to nothing over the shake's duration. It runs after every other LateUpdate (after a
// follow rig has placed the camera) and takes back last frame's offset only when nobody else
// moved the camera since, so that it never drifts.
#pragma once

#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/random.h"

namespace crumble::host {

class CameraShake : public Component {
 public:
  static constexpr int ExecutionOrder = 30000;

  /// Adds a shake of up to `amplitude` world units, `frequency` changes of direction per second.
  void Shake(float amplitude, float duration, float frequency);
  /// The offset applied this frame.
  Vec3 CurrentOffset() const { return applied_; }
  bool IsShaking() const { return !shakes_.empty(); }

  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct Active {
    float amplitude, duration, frequency, age;
    Vec3 from, to;
    float segment;  // age at which the current segment began
  };
  Vec3 RandomDirection();

  std::vector<Active> shakes_;
  Random random_{12345u};  // its own stream: shaking never moves the game's draws
  Vec3 applied_{0.0f};
  Vec3 leftAt_{0.0f};
  bool hasApplied_ = false;
};

}  // namespace crumble::host
