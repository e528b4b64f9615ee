// Plays a Feedback: every authored effect at once. The scale punch works on Target (this object's
// transform when none is set); the camera shake on the main camera; the flash over the screen.
//
//   { "type": "FeedbackPlayer", "Feedback": "fx/punch.json", "Target": "#visual" }
#pragma once

#include <memory>
#include <vector>

#include "host/component.h"
#include "host/fx/feedback.h"
#include "host/math.h"
#include "host/ref.h"
#include "host/tween.h"

namespace crumble::host {

class Transform;

class FeedbackPlayer : public Component {
 public:
  std::shared_ptr<crumble::host::Feedback> Feedback;
  Ref<Transform> Target;

  /// Plays every effect of Feedback; a punch already running starts again from the rest scale.
  void Play();
  /// Times Play was called.
  int PlayCount() const { return playCount_; }

  void OnDisable() override;

 private:
  void Punch(const FeedbackEffect& effect);

  Tween punch_;
  Vec3 restScale_{1.0f};
  bool punching_ = false;
  int playCount_ = 0;
};

}  // namespace crumble::host
