// A particle system: a component that emits and simulates small cubes on the CPU after its
// authored ParticleEffect, and hands them to the renderer as one batch (one instanced draw call
// per system). It simulates in Update with the frame's game time.
//
//   { "type": "ParticleSystem", "Effect": "fx/slam.json" }
//
//   system->Clear();  system->Play();     // from the start, whatever it was doing
//   system->Stop();                       // no more emission; the live particles finish their lives
//
// A system whose effect says "StopAction": "Destroy" removes its object once a played cycle that
// does not loop has ended and its last particle died: copies made for one moment (a death burst)
// do not pile up. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "host/component.h"
#include "host/fx/particle_effect.h"
#include "host/math.h"
#include "host/render/cube_batch.h"

namespace crumble::host {

class ParticleSystem : public Component {
 public:
  std::shared_ptr<ParticleEffect> Effect;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  /// Starts the emission cycle from its beginning (bursts fire again), keeping live particles.
  void Play();
  /// Ends emission; live particles finish their lives.
  void Stop();
  /// Removes every live particle at once.
  void Clear();
  /// Emitting (a cycle is running).
  bool IsPlaying() const { return playing_; }
  /// Emitting or with live particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return int(particles_.size()); }
  /// Sets the object's local scale to (s, s, s): emission, speeds and sizes scale with it.
  void SetUniformScale(float s);
  /// Seconds into the current cycle.
  float CycleTime() const { return time_; }

  /// Advances emission and every particle by `seconds` (Update calls it with the frame's time).
  void Simulate(float seconds);
  /// The live particles as world-space cubes, rebuilt by this call; valid until the next call.
  std::span<const CubeInstance> BuildDrawData();

 private:
  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float lifetime;
    float size;
    Rgba color;
  };

  void Emit(int count);
  Vec3 SampleShape(Vec3& direction);
  float UniformScale() const;
  float Uniform(float lo, float hi);

  std::vector<Particle> particles_;
  std::vector<CubeInstance> drawData_;
  std::minstd_rand random_;
  float time_ = 0.0f;
  float rateCarry_ = 0.0f;
  size_t nextBurst_ = 0;
  bool playing_ = false;
  bool played_ = false;
  bool registered_ = false;
  bool destroyRequested_ = false;
};

/// The enabled particle systems of an engine, in the order they were enabled; the renderer draws
/// one batch for each.
class ParticleSystems {
 public:
  void Add(ParticleSystem* system) { systems_.push_back(system); }
  void Remove(ParticleSystem* system);
  const std::vector<ParticleSystem*>& All() const { return systems_; }
  /// Seeds for the systems' own random numbers (the game's draws stay where they were).
  uint32_t NextSeed() { return ++seeds_ * 2654435761u; }

 private:
  std::vector<ParticleSystem*> systems_;
  uint32_t seeds_ = 0;
};

}  // namespace crumble::host
