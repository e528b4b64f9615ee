// A feedback: a named list of effects played together when something happens (a hit lands), read
// from a JSON file of the content folder:
//
//   {
//     "type": "Feedback",
//     "Effects": [
//       {"Type": "CameraShake", "Amplitude": 0.12, "Duration": 0.25, "Frequency": 22},
//       {"Type": "ScalePunch", "Amount": 0.2, "Duration": 0.2},
//       {"Type": "ScreenFlash", "Color": "#ffffff", "Alpha": 0.25, "Duration": 0.12},
//       {"Type": "Rumble", "Low": 0.3, "High": 0.5, "Duration": 0.15},
//       {"Type": "Sound", "Sound": "sounds/hit.wav", "Volume": 0.8}
//     ]
//   }
//
// CameraShake moves the main camera by up to Amplitude world units, decaying to nothing over
// Duration; ScalePunch grows the player's target by Amount (0.2 = 20 %) and springs back; ScreenFlash
// covers the screen with Color at Alpha, fading out; Rumble shakes a game controller where one is
// connected (Low and High are the two motors' strengths, 0..1); Sound plays a sound. Limits:
// Amplitude 0..10, Frequency 0.1..200, Amount -0.9..10, Alpha and strengths and Volume 0..1,
// Duration 0..10 seconds. A mistake is a ContentError naming the file and the JSON path.
#pragma once

#include <memory>
#include <vector>

#include "host/audio/sound_clip.h"
#include "host/field_codec.h"
#include "host/math.h"
#include "host/read_context.h"

namespace crumble::host {

enum class FeedbackKind { CameraShake, ScalePunch, ScreenFlash, Rumble, Sound };

struct FeedbackEffect {
  FeedbackKind Type = FeedbackKind::CameraShake;
  float Duration = 0.2f;
  float Amplitude = 0.1f;
  float Frequency = 20.0f;
  float Amount = 0.2f;
  Rgba Color{1.0f};
  float Alpha = 0.3f;
  float Low = 0.5f;
  float High = 0.5f;
  std::shared_ptr<SoundClip> Sound;
  float Volume = 1.0f;
};

struct Feedback {
  std::vector<FeedbackEffect> Effects;

  static std::shared_ptr<Feedback> FromJson(const Json& json, ReadContext& ctx);
};

}  // namespace crumble::host
