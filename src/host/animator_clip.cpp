/*
 * Turns clip JSON into an AnimationClip and evaluates its curves. FromJson reads curves and events
 * through ReadCurve and ReadEvent, which check names against the animator's bindings, so those
 * must be registered before a clip loads. It then sorts the events and derives a missing length,
 * steps that need all members to have been read. Evaluate relies on the key order that ReadCurve
 * enforces.
 */
#include "host/animator_clip.h"

#include <algorithm>

#include "host/asset_store.h"
#include "host/field_codec.h"

namespace crumble::host {

namespace {

const bool interpolationRegistered =
    RegisterEnum<CurveInterpolation>({{"Linear", CurveInterpolation::Linear}, {"Smooth", CurveInterpolation::Smooth}});

// Must list the same names as Animator::BindTarget; a name accepted only here would load and then
// animate nothing.
bool IsTransformChannel(const std::string& field) {
  static const char* channels[] = {"LocalPosition.x", "LocalPosition.y", "LocalPosition.z",
                                   "LocalScale.x",    "LocalScale.y",    "LocalScale.z"};
  return std::any_of(std::begin(channels), std::end(channels), [&](const char* c) { return field == c; });
}

AnimationCurve ReadCurve(const Json& json, ReadContext& ctx) {
  AnimationCurve curve;
  ForEachMember(json, ctx, {"Path", "Component", "Field", "Interpolation", "Keys"},
                [&](const std::string& key, const Json& v) {
                  if (key == "Path")
                    FieldCodec<std::string>::Read(curve.Path, v, ctx);
                  else if (key == "Component")
                    FieldCodec<std::string>::Read(curve.Component, v, ctx);
                  else if (key == "Field")
                    FieldCodec<std::string>::Read(curve.Field, v, ctx);
                  else if (key == "Interpolation")
                    FieldCodec<CurveInterpolation>::Read(curve.Interpolation, v, ctx);
                  else if (key == "Keys") {
                    FieldCodec<std::vector<Vec2>>::Read(curve.Keys, v, ctx);
                    if (curve.Keys.empty()) ctx.Fail("a curve needs at least one key");
                    // The negated comparison rejects equal times and NaN as well. Evaluate divides
                    // by the gap between neighbouring keys, so it must be above 0.
                    for (size_t i = 1; i < curve.Keys.size(); ++i)
                      if (!(curve.Keys[i].x > curve.Keys[i - 1].x)) {
                        ReadContext::Scope at(ctx, i);
                        ctx.Fail("key times must increase");
                      }
                  }
                });
  // Checked after all members are read, because Component and Field may come in either order.
  bool known = curve.Component == "Transform" ? IsTransformChannel(curve.Field)
                                              : FindAnimatableFloat(curve.Component, curve.Field) != nullptr;
  if (!known) ctx.Fail("no animatable field \"" + curve.Field + "\" of \"" + curve.Component + "\"");
  // Catches a curve with no Keys member at all, for which the check inside the callback never ran.
  // FromJson calls Keys.back() and depends on this.
  if (curve.Keys.empty()) ctx.Fail("a curve needs \"Keys\"");
  return curve;
}

// Decodes the argument once, at load, into one ready call per registered binder, so a bad argument
// fails the load and not the moment of play.
AnimationEventKey ReadEvent(const Json& json, ReadContext& ctx) {
  AnimationEventKey event;
  const Json* argument = nullptr;
  ForEachMember(json, ctx, {"Time", "Function", "Argument"}, [&](const std::string& key, const Json& v) {
    if (key == "Time") {
      FieldCodec<float>::Read(event.Time, v, ctx);
      if (event.Time < 0.0f) ctx.Fail("an event time cannot be negative");
    } else if (key == "Function")
      FieldCodec<std::string>::Read(event.Function, v, ctx);
    else
      argument = &v;
  });
  const auto* receivers = FindAnimationEventReceivers(event.Function);
  // Fail must not return here, since the loop below dereferences receivers.
  if (!receivers) ctx.Fail("no component receives the animation event \"" + event.Function + "\"");
  // Stands in for an absent Argument, leaving it to the codec of the method's argument type
  // whether null is acceptable.
  static const Json none;
  ReadContext::Scope scope(ctx, "Argument");
  for (const EventCallBinder& bind : *receivers) event.Calls.push_back(bind(argument ? *argument : none, ctx));
  return event;
}

const bool loaderRegistered = RegisterJsonAssetLoader<AnimationClip>();

}  // namespace

float AnimationCurve::Evaluate(float time) const {
  if (Keys.empty()) return 0.0f;
  if (time <= Keys.front().x) return Keys.front().y;
  if (time >= Keys.back().x) return Keys.back().y;
  // The two returns above guarantee a key on each side. For keys (0, 0) and (0.3, 1) at time
  // 0.075, u is 0.25: Linear gives 0.25, Smooth gives 0.0625 × 2.5 = 0.15625.
  auto next = std::upper_bound(Keys.begin(), Keys.end(), time, [](float t, const Vec2& k) { return t < k.x; });
  const Vec2& b = *next;
  const Vec2& a = *(next - 1);
  float u = (time - a.x) / (b.x - a.x);
  if (Interpolation == CurveInterpolation::Smooth) u = u * u * (3.0f - 2.0f * u);
  return a.y + (b.y - a.y) * u;
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& json, ReadContext& ctx) {
  auto clip = std::make_shared<AnimationClip>();
  bool hasLength = false;
  if (!json.is_object()) FailType(json, "an object", ctx);
  if (!json.contains("type") || json["type"] != "AnimationClip") {
    ReadContext::Scope scope(ctx, "type");
    ctx.Fail("expected \"type\": \"AnimationClip\"");
  }
  ForEachMember(json, ctx, {"type", "Length", "Loop", "Curves", "Events"}, [&](const std::string& key, const Json& v) {
    if (key == "Length") {
      FieldCodec<float>::Read(clip->Length, v, ctx);
      if (clip->Length < 0.0f) ctx.Fail("a clip's length cannot be negative");
      hasLength = true;
    } else if (key == "Loop")
      FieldCodec<bool>::Read(clip->Loop, v, ctx);
    else if (key == "Curves" || key == "Events") {
      if (!v.is_array()) FailType(v, "an array", ctx);
      for (size_t i = 0; i < v.size(); ++i) {
        ReadContext::Scope scope(ctx, i);
        if (key == "Curves")
          clip->Curves.push_back(ReadCurve(v[i], ctx));
        else
          clip->Events.push_back(ReadEvent(v[i], ctx));
      }
    }
  });
  // FireEvents walks the list as it stands, so it must be in time order. The stable sort keeps
  // events at the same time in their authored order.
  std::stable_sort(clip->Events.begin(), clip->Events.end(),
                   [](const AnimationEventKey& a, const AnimationEventKey& b) { return a.Time < b.Time; });
  // The flag tells an authored length of 0 from an absent one. Keys ending at 0.6 and an event at
  // 0.8 give a length of 0.8.
  if (!hasLength) {
    for (const AnimationCurve& c : clip->Curves) clip->Length = std::max(clip->Length, c.Keys.back().x);
    for (const AnimationEventKey& e : clip->Events) clip->Length = std::max(clip->Length, e.Time);
  }
  // Comes after the default length, so a loop whose only keys and events lie at 0 is rejected too.
  if (clip->Loop && clip->Length <= 0.0f) ctx.Fail("a looping clip needs a length above 0");
  return clip;
}

}  // namespace crumble::host
