/*
 * Builds a ParticleEffect from JSON and checks its values, so that limits are enforced while
 * loading. FromJson dispatches on the key and leaves the checking to the small readers above it:
 * ReadIn and ReadCount for single numbers, ReadRange for [min, max] pairs, ReadCurve for values
 * over a particle's life. Rules that need two members at once wait until the whole object has been
 * read. Errors go through the ReadContext, and the nested scopes make them point at the exact
 * array element.
 */
#include "host/fx/particle_effect.h"

#include <cmath>
#include <string>

#include "host/asset_store.h"

namespace crumble::host {
namespace {

const bool registered = RegisterJsonAssetLoader<ParticleEffect>();

float ReadIn(const Json& value, ReadContext& ctx, float lo, float hi) {
  float v = ReadFloat(value, ctx);
  if (v < lo || v > hi)
    ctx.Fail("the value " + value.dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

int ReadCount(const Json& value, ReadContext& ctx, int lo, int hi) {
  int v = 0;
  FieldCodec<int>::Read(v, value, ctx);
  if (v < lo || v > hi)
    ctx.Fail("the count " + value.dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

/// [min, max] with lo <= min <= max <= hi.
Vec2 ReadRange(const Json& value, ReadContext& ctx, float lo, float hi) {
  Vec2 r;
  ReadFloats(value, &r.x, 2, ctx);
  // One bound per end is enough, because the order check below covers the rest: with min >= lo,
  // max <= hi and min <= max, both ends lie inside. Equal ends such as [2, 2] pass and give a
  // fixed value.
  if (r.x < lo || r.y > hi)
    ctx.Fail("the range " + value.dump() + " leaves " + std::to_string(lo) + ".." + std::to_string(hi));
  if (r.x > r.y) ctx.Fail("the range " + value.dump() + " has its minimum above its maximum");
  return r;
}

// T is the type of a key's value and readValue reads it, so sizes and colors share the same checks
// on structure and order. An empty array is refused, so a curve read here has at least one key.
template <class T, class ReadValue>
LifeCurve<T> ReadCurve(const Json& value, ReadContext& ctx, ReadValue readValue) {
  if (!value.is_array() || value.empty()) FailType(value, "a non-empty array of [life, value] keys", ctx);
  LifeCurve<T> curve;
  for (size_t i = 0; i < value.size(); ++i) {
    ReadContext::Scope scope(ctx, i);
    const Json& key = value[i];
    if (!key.is_array() || key.size() != 2) FailType(key, "a key [life 0..1, value]", ctx);
    float t = 0.0f;
    {
      // Closed before the value is read, so that a mistake in the value is reported at index 1 of
      // the key and not beneath index 0.
      ReadContext::Scope at(ctx, size_t(0));
      t = ReadIn(key[0], ctx, 0.0f, 1.0f);
      // Equal lives are accepted: 0, 0.5, 0.5, 1 passes, while 0.5 followed by 0.4 fails. The
      // first key need not be at 0, nor the last at 1.
      if (!curve.keys.empty() && t < curve.keys.back().t) ctx.Fail("keys must be in order of life");
    }
    ReadContext::Scope at(ctx, size_t(1));
    curve.keys.push_back({t, readValue(key[1], ctx)});
  }
  return curve;
}

}  // namespace

std::shared_ptr<ParticleEffect> ParticleEffect::FromJson(const Json& json, ReadContext& ctx) {
  auto effect = std::make_shared<ParticleEffect>();
  ParticleEffect& e = *effect;
  ForEachMember(
      json, ctx, {"type",         "Duration",      "Looping",   "PlayOnAwake", "MaxParticles", "Rate",       "Bursts",
                  "Lifetime",     "StartSpeed",    "StartSize", "StartColor",  "Shape",        "Gravity",    "Drag",
                  "SizeOverLife", "ColorOverLife", "Space",     "StopAction",  "Sound",        "SoundVolume"},
      [&](const std::string& key, const Json& v) {
        if (key == "type") {
          if (v != "ParticleEffect") ctx.Fail("expected \"ParticleEffect\"");
        } else if (key == "Duration") {
          e.Duration = ReadIn(v, ctx, 0.01f, 600.0f);
        } else if (key == "Looping") {
          FieldCodec<bool>::Read(e.Looping, v, ctx);
        } else if (key == "PlayOnAwake") {
          FieldCodec<bool>::Read(e.PlayOnAwake, v, ctx);
        } else if (key == "MaxParticles") {
          e.MaxParticles = ReadCount(v, ctx, 1, 100000);
        } else if (key == "Rate") {
          e.Rate = ReadIn(v, ctx, 0.0f, 100000.0f);
        } else if (key == "Bursts") {
          if (!v.is_array()) FailType(v, "an array of bursts", ctx);
          for (size_t i = 0; i < v.size(); ++i) {
            ReadContext::Scope scope(ctx, i);
            ParticleBurst burst;
            // Time is held only to the general limit of 600 here; it is compared with Duration
            // after the whole object is read. A member left out keeps the default of
            // ParticleBurst.
            ForEachMember(v[i], ctx, {"Time", "Count"}, [&](const std::string& k, const Json& b) {
              if (k == "Time")
                burst.Time = ReadIn(b, ctx, 0.0f, 600.0f);
              else
                burst.Count = ReadCount(b, ctx, 0, 100000);
            });
            e.Bursts.push_back(burst);
          }
        } else if (key == "Lifetime") {
          e.Lifetime = ReadRange(v, ctx, 0.0f, 600.0f);
          // ReadRange accepts its lower limit, so [0, 2] gets this far and is refused here.
          // Testing the minimum is enough, since the maximum is never below it.
          if (!(e.Lifetime.x > 0.0f)) ctx.Fail("a particle must live longer than 0 seconds");
        } else if (key == "StartSpeed") {
          e.StartSpeed = ReadRange(v, ctx, -1000.0f, 1000.0f);
        } else if (key == "StartSize") {
          e.StartSize = ReadRange(v, ctx, 0.0f, 100.0f);
        } else if (key == "StartColor") {
          // Two colors are recognized by a two-element array that starts with a string. Anything
          // else, an array of numbers included, is read as a single color and stored in both A and
          // B, so the two ends are always set together.
          if (v.is_array() && v.size() == 2 && v[0].is_string()) {
            {
              ReadContext::Scope a(ctx, size_t(0));
              e.StartColorA = ReadColor(v[0], ctx);
            }
            ReadContext::Scope b(ctx, size_t(1));
            e.StartColorB = ReadColor(v[1], ctx);
          } else {
            e.StartColorA = e.StartColorB = ReadColor(v, ctx);
          }
        } else if (key == "Shape") {
          ForEachMember(v, ctx, {"Type", "Radius", "Angle"}, [&](const std::string& k, const Json& s) {
            if (k == "Type") {
              FieldCodec<EmissionShape>::Read(e.Shape, s, ctx);
              // Tests the stored value as a number, so one outside the range from 0 to Cone is
              // refused. A shape declared with a value above Cone's needs this bound moved as well
              // as a name in the registration below.
              if (int(e.Shape) < 0 || int(e.Shape) > int(EmissionShape::Cone)) ctx.Fail("unknown shape " + s.dump());
            } else if (k == "Radius")
              e.ShapeRadius = ReadIn(s, ctx, 0.0f, 1000.0f);
            else
              e.ShapeAngle = ReadIn(s, ctx, 0.0f, 90.0f);
          });
        } else if (key == "Gravity") {
          FieldCodec<Vec3>::Read(e.Gravity, v, ctx);
          // The limit holds for each axis on its own and in both directions, not for the length:
          // (1000, 1000, 1000) passes although it is about 1732 long.
          for (int i = 0; i < 3; ++i)
            if (std::abs(e.Gravity[i]) > 1000.0f) ctx.Fail("gravity beyond 1000 units per second squared");
        } else if (key == "Drag") {
          e.Drag = ReadIn(v, ctx, 0.0f, 100.0f);
        } else if (key == "SizeOverLife") {
          e.SizeOverLife =
              ReadCurve<float>(v, ctx, [](const Json& x, ReadContext& c) { return ReadIn(x, c, 0.0f, 100.0f); });
        } else if (key == "ColorOverLife") {
          e.ColorOverLife = ReadCurve<Rgba>(v, ctx, [](const Json& x, ReadContext& c) { return ReadColor(x, c); });
        } else if (key == "Space") {
          FieldCodec<SimulationSpace>::Read(e.Space, v, ctx);
          // Lists the accepted values one by one, so a new space has to be added here as well as
          // to the registered names.
          if (e.Space != SimulationSpace::World && e.Space != SimulationSpace::Local)
            ctx.Fail("unknown space " + v.dump());
        } else if (key == "Sound") {
          FieldCodec<std::shared_ptr<SoundClip>>::Read(e.Sound, v, ctx);
        } else if (key == "SoundVolume") {
          e.SoundVolume = ReadIn(v, ctx, 0.0f, 1.0f);
        } else if (key == "StopAction") {
          FieldCodec<StopAction>::Read(e.OnStop, v, ctx);
          if (e.OnStop != StopAction::None && e.OnStop != StopAction::Destroy)
            ctx.Fail("unknown stop action " + v.dump());
        }
      });
  // Done last because "Bursts" may stand before "Duration" in the file. With a Duration of 1, a
  // burst at 1 passes and one at 1.5 fails. The scopes opened while reading are gone by now, so
  // the path to the burst is built again for the message.
  for (size_t i = 0; i < e.Bursts.size(); ++i)
    if (e.Bursts[i].Time > e.Duration) {
      ReadContext::Scope bursts(ctx, "Bursts");
      ReadContext::Scope at(ctx, i);
      ctx.Fail("a burst at " + std::to_string(e.Bursts[i].Time) + " s lies beyond the cycle's Duration");
    }
  return effect;
}

namespace {
// These are the spellings for "Shape"."Type", "Space" and "StopAction". The && stops at the first
// registration that returns false, and those after it would then not run.
const bool enumsRegistered =
    RegisterEnum<EmissionShape>({{"Sphere", EmissionShape::Sphere},
                                 {"Hemisphere", EmissionShape::Hemisphere},
                                 {"Cone", EmissionShape::Cone}}) &&
    RegisterEnum<SimulationSpace>({{"World", SimulationSpace::World}, {"Local", SimulationSpace::Local}}) &&
    RegisterEnum<StopAction>({{"None", StopAction::None}, {"Destroy", StopAction::Destroy}});
}  // namespace

}  // namespace crumble::host
