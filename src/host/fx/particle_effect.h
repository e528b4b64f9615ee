// The authored description of a particle effect, read from a JSON file of the content folder:
//
//   {
//     "type": "ParticleEffect",
//     "Duration": 1.0,              seconds of one emission cycle                    [Limit: 0.01..600]
//     "Looping": false,             start the cycle again when it ends
//     "PlayOnAwake": false,         play as soon as the system wakes
//     "MaxParticles": 400,          live particles at most; further emission waits   [Limit: 1..100000]
//     "Rate": 0,                    particles per second over the cycle              [Limit: 0..100000]
//     "Bursts": [{"Time": 0, "Count": 40}],   Count at once when the cycle passes Time [Limit: Time 0..Duration, Count
//     0..100000] "Lifetime": [0.4, 0.8],       seconds, uniform in [min, max]                   [Limit: 0 < min <= max
//     <= 600] "StartSpeed": [2, 5],         world units per second, uniform                  [Limit: min <= max, |v| <=
//     1000] "StartSize": [0.05, 0.1],     edge of the cube, uniform                        [Limit: 0 <= min <= max <=
//     100] "StartColor": ["#ffffff", "#ffd080"],   one colour, or two to pick between uniformly "Shape": {"Type":
//     "Hemisphere", "Radius": 0.5, "Angle": 25},
//                                   Sphere: out of a ball; Hemisphere: its upper half (+y);
//                                   Cone: up (+y) within Angle degrees of the axis, from a disc
//                                   [Limit: Radius 0..1000, Angle 0..90]
//     "Gravity": [0, -9.81, 0],     acceleration, world units per second squared     [Limit: |each| <= 1000]
//     "Drag": 0,                    fraction of the speed lost per second            [Limit: 0..100]
//     "SizeOverLife": [[0, 1], [1, 0]],            multiplies the start size: [life 0..1, factor]
//     "ColorOverLife": [[0, "#ffffffff"], [1, "#ffffff00"]],   multiplies the start colour
//     "Space": "World",             World: particles stay where they were emitted; Local: they move
//                                   with the system's object
//     "StopAction": "None",         Destroy: the object removes itself once a cycle that does not
//                                   loop has ended and its last particle died
//     "Sound": "sounds/hit.wav",    played each time the effect is played (optional)
//     "SoundVolume": 1              [Limit: 0..1]
//   }
//
// Every member is optional; a mistake is a ContentError naming the file and the JSON path.
#pragma once

#include <memory>
#include <vector>

#include "host/audio/sound_clip.h"
#include "host/field_codec.h"
#include "host/math.h"
#include "host/read_context.h"

namespace crumble::host {

enum class EmissionShape { Sphere, Hemisphere, Cone };
enum class SimulationSpace { World, Local };
enum class StopAction { None, Destroy };

struct ParticleBurst {
  float Time = 0.0f;
  int Count = 0;
};

/// A piecewise linear curve over a particle's life (0 at birth, 1 at death).
template <class T>
struct LifeCurve {
  struct Key {
    float t;
    T value;
  };
  /// Sorted by t; empty means the constant 1.
  std::vector<Key> keys;

  T Evaluate(float t, T one) const {
    if (keys.empty()) return one;
    if (t <= keys.front().t) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
      if (t <= keys[i].t) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        float span = b.t - a.t;
        float u = span > 0.0f ? (t - a.t) / span : 1.0f;
        return a.value + (b.value - a.value) * u;
      }
    }
    return keys.back().value;
  }
};

struct ParticleEffect {
  float Duration = 1.0f;
  bool Looping = false;
  bool PlayOnAwake = false;
  int MaxParticles = 1000;
  float Rate = 0.0f;
  std::vector<ParticleBurst> Bursts;
  Vec2 Lifetime{1.0f, 1.0f};
  Vec2 StartSpeed{1.0f, 1.0f};
  Vec2 StartSize{0.1f, 0.1f};
  Rgba StartColorA{1.0f};
  Rgba StartColorB{1.0f};
  EmissionShape Shape = EmissionShape::Sphere;
  float ShapeRadius = 0.0f;
  float ShapeAngle = 25.0f;
  Vec3 Gravity{0.0f};
  float Drag = 0.0f;
  LifeCurve<float> SizeOverLife;
  LifeCurve<Rgba> ColorOverLife;
  SimulationSpace Space = SimulationSpace::World;
  StopAction OnStop = StopAction::None;
  std::shared_ptr<SoundClip> Sound;
  float SoundVolume = 1.0f;

  /// Reads and checks an effect file's JSON.
  static std::shared_ptr<ParticleEffect> FromJson(const Json& json, ReadContext& ctx);
};

}  // namespace crumble::host
