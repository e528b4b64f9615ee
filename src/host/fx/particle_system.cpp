/*
 * Emits, moves and draws the cubes of one effect on the CPU. Simulate does the work: it ages and
 * moves the live particles first, then walks the emission cycle, so a particle born in a step
 * first moves in the next one. Play rewinds the cycle and runs a step of zero seconds. World
 * particles take the object's transform when they are emitted, Local ones each time BuildDrawData
 * turns them into cubes.
 */
#include "host/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "host/audio/audio.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/transform.h"

namespace crumble::host {
namespace {

const bool registered = RegisterComponent<ParticleSystem>(
    "ParticleSystem", [](auto& type) { type.Field("Effect", &ParticleSystem::Effect); });

constexpr float Pi = 3.14159265358979f;

}  // namespace

void ParticleSystems::Remove(ParticleSystem* system) { std::erase(systems_, system); }

void ParticleSystem::Awake() {
  Engine& engine = GameObject().GetEngine();
  // The counter gives each waking system its own number, so systems under one engine seed differ,
  // while the same seed and waking order repeat the same effects.
  random_.seed(uint32_t(engine.Options().seed) ^ engine.Service<ParticleSystems>().NextSeed());
  if (Effect && Effect->PlayOnAwake) Play();
}

void ParticleSystem::OnEnable() {
  if (registered_) return;
  GameObject().GetEngine().Service<ParticleSystems>().Add(this);
  registered_ = true;
}

void ParticleSystem::OnDisable() {
  // OnDestroy calls this too, so a system that is already disabled must pass through without a
  // second Remove.
  if (!registered_) return;
  GameObject().GetEngine().Service<ParticleSystems>().Remove(this);
  registered_ = false;
}

void ParticleSystem::OnDestroy() { OnDisable(); }

void ParticleSystem::Update() { Simulate(GameObject().GetEngine().GetClock().DeltaTime()); }

void ParticleSystem::Play() {
  playing_ = Effect != nullptr;
  // Stays true once set: a Destroy effect that was never played must not remove its object.
  played_ = played_ || playing_;
  time_ = 0.0f;
  rateCarry_ = 0.0f;
  nextBurst_ = 0;
  if (!playing_) return;
  if (Effect->Sound) AudioOf(GameObject().GetEngine()).PlaySound(Effect->Sound, Effect->SoundVolume);
  // Bursts at time 0 leave at once, so a system played in a frame is seen in that frame's picture.
  Simulate(0.0f);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::SetUniformScale(float s) { GetTransform().SetLocalScale(Vec3(s)); }

float ParticleSystem::UniformScale() const {
  Vec3 s = glm::abs(GetTransform().LossyScale());
  // A cube has one edge length, so an uneven scale counts by its largest axis: (1, 3, 2) gives 3.
  return std::max(s.x, std::max(s.y, s.z));
}

float ParticleSystem::Uniform(float lo, float hi) {
  // An empty or reversed range gives lo and draws no random number.
  if (!(hi > lo)) return lo;
  return lo + (hi - lo) * (float(random_() - random_.min()) / float(random_.max() - random_.min()));
}

Vec3 ParticleSystem::SampleShape(Vec3& direction) {
  const ParticleEffect& e = *Effect;
  if (e.Shape == EmissionShape::Cone) {
    // Up within the cone's angle; from a point of the disc of the shape's radius.
    float spread = std::tan(e.ShapeAngle * Pi / 180.0f);
    float a = Uniform(0.0f, 2.0f * Pi);
    // The root spreads points evenly over the disc: a draw of 0.25 gives r = 0.5, the circle
    // holding a quarter of the area.
    float r = std::sqrt(Uniform(0.0f, 1.0f));
    Vec2 onDisc(std::cos(a) * r, std::sin(a) * r);
    // The same disc point sets the tilt: the centre goes straight up, the rim at the full angle.
    direction = glm::normalize(Vec3(onDisc.x * spread, 1.0f, onDisc.y * spread));
    return Vec3(onDisc.x, 0.0f, onDisc.y) * e.ShapeRadius;
  }
  // A uniform direction: z uniform in [-1, 1] and a uniform angle around it.
  float z = Uniform(-1.0f, 1.0f);
  float a = Uniform(0.0f, 2.0f * Pi);
  float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
  direction = Vec3(ring * std::cos(a), z, ring * std::sin(a));
  if (e.Shape == EmissionShape::Hemisphere) direction.y = std::abs(direction.y);
  // The cube root fills the ball evenly: a draw of 0.125 gives half the radius, which holds an
  // eighth of the volume.
  return direction * (e.ShapeRadius * std::cbrt(Uniform(0.0f, 1.0f)));
}

void ParticleSystem::Emit(int count) {
  const ParticleEffect& e = *Effect;
  count = std::min(count, e.MaxParticles - int(particles_.size()));
  if (count <= 0) return;
  const bool world = e.Space == SimulationSpace::World;
  const Mat4& toWorld = GetTransform().LocalToWorldMatrix();
  // The 3x3 part has no translation, so velocities are turned and scaled but not shifted.
  const glm::mat3 linear(toWorld);
  const float scale = world ? UniformScale() : 1.0f;
  for (int i = 0; i < count; ++i) {
    Vec3 direction;
    Vec3 position = SampleShape(direction);
    Vec3 velocity = direction * Uniform(e.StartSpeed.x, e.StartSpeed.y);
    Particle p;
    p.position = world ? Vec3(toWorld * Vec4(position, 1.0f)) : position;
    p.velocity = world ? linear * velocity : velocity;
    p.age = 0.0f;
    p.lifetime = Uniform(e.Lifetime.x, e.Lifetime.y);
    p.size = Uniform(e.StartSize.x, e.StartSize.y) * scale;
    p.color = glm::mix(e.StartColorA, e.StartColorB, Uniform(0.0f, 1.0f));
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float seconds) {
  if (!Effect) return;
  const ParticleEffect& e = *Effect;
  seconds = std::max(0.0f, seconds);

  // Age and move what lives; the dead leave by swapping with the last.
  const float keep = e.Drag > 0.0f ? std::max(0.0f, 1.0f - e.Drag * seconds) : 1.0f;
  // After a removal i stays put, because the particle swapped in has not been aged yet. The order
  // of particles is not kept.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += seconds;
    if (p.age >= p.lifetime) {
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Velocity changes before the position uses it. With Drag 0.5 a step of 0.1 s keeps 0.95 of
    // the speed; keep stops at 0, so drag cannot reverse it.
    p.velocity = (p.velocity + e.Gravity * seconds) * keep;
    p.position += p.velocity * seconds;
    ++i;
  }

  if (playing_) {
    float end = time_ + seconds;
    // Bursts whose moment this step passes (a looping cycle may wrap within one step).
    while (true) {
      // Each pass covers one cycle's part of the step. With Duration 1, time_ 0.9 and a step of
      // 0.3, the first pass runs to 1.0 and a looping effect's second to 0.2.
      float cycleEnd = std::min(end, e.Duration);
      while (nextBurst_ < e.Bursts.size() && e.Bursts[nextBurst_].Time <= cycleEnd) Emit(e.Bursts[nextBurst_++].Count);
      // The fraction carries over: Rate 50 with steps of 0.03 s gives 1.5, so one particle leaves
      // now and two in the next step.
      rateCarry_ += e.Rate * (cycleEnd - time_);
      int fromRate = int(rateCarry_);
      rateCarry_ -= float(fromRate);
      Emit(fromRate);
      if (end < e.Duration) {
        time_ = end;
        break;
      }
      if (!e.Looping) {
        time_ = e.Duration;
        playing_ = false;
        break;
      }
      end -= e.Duration;
      time_ = 0.0f;
      nextBurst_ = 0;
      // A cycle of no length uses up none of the step, so without this the loop would not end.
      if (e.Duration <= 0.0f) break;
    }
  }

  // Checked after emission, so particles born in this step keep the object; the flag makes the
  // request happen once.
  if (e.OnStop == StopAction::Destroy && played_ && !IsAlive() && !destroyRequested_) {
    destroyRequested_ = true;
    GameObject().GetEngine().Destroy(&GameObject());
  }
}

std::span<const CubeInstance> ParticleSystem::BuildDrawData() {
  drawData_.clear();
  if (!Effect || particles_.empty()) return {};
  const ParticleEffect& e = *Effect;
  const bool local = e.Space == SimulationSpace::Local;
  const Mat4& toWorld = GetTransform().LocalToWorldMatrix();
  // World sizes already took the scale in Emit; applying it here too would count it twice.
  const float scale = local ? UniformScale() : 1.0f;
  drawData_.reserve(particles_.size());
  for (const Particle& p : particles_) {
    float life = p.age / p.lifetime;
    float size = p.size * scale * e.SizeOverLife.Evaluate(life, 1.0f);
    Rgba color = p.color * e.ColorOverLife.Evaluate(life, Rgba(1.0f));
    if (size <= 0.0f || color.a <= 0.0f) continue;
    Vec3 at = local ? Vec3(toWorld * Vec4(p.position, 1.0f)) : p.position;
    drawData_.push_back({Vec4(at, size), color});
  }
  return drawData_;
}

}  // namespace crumble::host
