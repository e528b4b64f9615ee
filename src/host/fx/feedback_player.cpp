/*
 * Plays a Feedback by handing its effects to the parts of the engine that perform them; only the
 * scale punch is carried out here, as a tween. restScale_ and punching_ tie Punch, the tween's
 * callbacks and OnDisable together: the scale saved when a punch begins from rest is the one they
 * go back to.
 */
#include "host/fx/feedback_player.h"

#include <cmath>

#include "host/audio/audio.h"
#include "host/camera.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/fx/camera_shake.h"
#include "host/fx/rumble.h"
#include "host/fx/screen_flash.h"
#include "host/transform.h"

namespace crumble::host {
namespace {
const bool registered = RegisterComponent<FeedbackPlayer>("FeedbackPlayer", [](auto& type) {
  type.Field("Feedback", &FeedbackPlayer::Feedback).Field("Target", &FeedbackPlayer::Target);
});
}  // namespace

void FeedbackPlayer::Play() {
  // Counted before the null check, so a call with no Feedback set counts too.
  ++playCount_;
  if (!Feedback) return;
  Engine& engine = GameObject().GetEngine();
  for (const FeedbackEffect& e : Feedback->Effects) {
    switch (e.Type) {
      case FeedbackKind::CameraShake:
        if (Camera* camera = Camera::Main()) {
          CameraShake* shake = camera->GetComponent<CameraShake>();
          // Added on first use and found again afterwards, so overlapping shakes gather in one
          // component, which sums their offsets.
          if (!shake) shake = camera->GameObject().AddComponent<CameraShake>();
          shake->Shake(e.Amplitude, e.Duration, e.Frequency);
        }
        break;
      case FeedbackKind::ScalePunch: Punch(e); break;
      case FeedbackKind::ScreenFlash: engine.Service<ScreenFlash>().Flash(engine, e.Color, e.Alpha, e.Duration); break;
      case FeedbackKind::Rumble: Rumble(e.Low, e.High, e.Duration); break;
      case FeedbackKind::Sound: AudioOf(engine).PlaySound(e.Sound, e.Volume); break;
    }
  }
}

void FeedbackPlayer::Punch(const FeedbackEffect& effect) {
  Transform* target = Target ? Target.Get() : &GetTransform();
  // Saved only when no punch is running: in mid-swing the target may stand at 1.15 times its rest,
  // and taking that as the new rest would let repeated hits change its size for good.
  if (!punching_) restScale_ = target->LocalScale();
  punching_ = true;
  Vec3 rest = restScale_;
  float amount = effect.Amount;
  Ref<Transform> held(target);
  // Out and back in one swing that settles: a damped half sine.
  punch_.Start(
      effect.Duration, Ease::Linear,
      [held, rest, amount](float u) {
        // With amount 0.2 the factor is 1 at u = 0 and 1 + 0.2 * 1 * 0.75 = 1.15 at u = 0.5.
        if (Transform* t = held.Get())
          t->SetLocalScale(rest * (1.0f + amount * std::sin(u * 3.14159265f) * (1.0f - u * 0.5f)));
      },
      [this, held, rest] {
        // Sets the rest scale itself, because the sine of a rounded pi is not exactly 0.
        if (Transform* t = held.Get()) t->SetLocalScale(rest);
        punching_ = false;
      });
}

void FeedbackPlayer::OnDisable() {
  if (!punching_) return;
  // Cancelled before the scale is put back, so that the tween does not write over it.
  punch_.Cancel();
  Transform* target = Target ? Target.Get() : &GetTransform();
  if (target) target->SetLocalScale(restScale_);
  punching_ = false;
}

}  // namespace crumble::host
