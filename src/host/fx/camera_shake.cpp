#include "host/fx/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "host/engine.h"
#include "host/transform.h"

namespace crumble::host {

// Through the game's own mapping, so that a shake moves the camera the same way on every platform
// (where the camera looks decides which attacks happen on screen).
Vec3 CameraShake::RandomDirection() { return random_.OnUnitSphere(); }

void CameraShake::Shake(float amplitude, float duration, float frequency) {
  if (!(amplitude > 0.0f) || !(duration > 0.0f)) return;
  shakes_.push_back({amplitude, duration, std::max(frequency, 0.1f), 0.0f, Vec3(0.0f), RandomDirection(), 0.0f});
}

void CameraShake::LateUpdate() {
  Transform& t = GetTransform();
  // The camera's own position this frame: where a rig put it, or where it was before last frame's offset.
  Vec3 base = t.Position();
  if (hasApplied_ && base == leftAt_) base -= applied_;
  float dt = GameObject().GetEngine().GetClock().DeltaTime();

  Vec3 offset(0.0f);
  for (Active& s : shakes_) {
    s.age += dt;
    float period = 1.0f / s.frequency;
    while (s.age - s.segment >= period) {
      s.segment += period;
      s.from = s.to;
      s.to = RandomDirection();
    }
    float u = (s.age - s.segment) / period;
    float decay = std::max(0.0f, 1.0f - s.age / s.duration);
    offset += glm::mix(s.from, s.to, u) * (s.amplitude * decay * decay);
  }
  std::erase_if(shakes_, [](const Active& s) { return s.age >= s.duration; });

  applied_ = offset;
  hasApplied_ = true;
  t.SetPosition(base + offset);
  leftAt_ = t.Position();
}

void CameraShake::OnDisable() {
  // Leave the camera where it would be without the shake.
  Transform& t = GetTransform();
  if (hasApplied_ && t.Position() == leftAt_) t.SetPosition(t.Position() - applied_);
  hasApplied_ = false;
  applied_ = Vec3(0.0f);
  shakes_.clear();
}

}  // namespace crumble::host
