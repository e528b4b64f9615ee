/*
 * Turns the JSON of a feedback into a list of effects, kept in file order. FromJson walks the
 * array and hands each element to ReadEffect, which fills a FeedbackEffect member by member while
 * ReadIn holds the numbers to their limits. Mistakes are reported through the shared ReadContext,
 * whose scopes track the position in the JSON. The constants at the top register the loader and
 * the enum names during static initialization.
 */
#include "host/fx/feedback.h"

#include <string>

#include "host/asset_store.h"

namespace crumble::host {
namespace {

const bool registered = RegisterJsonAssetLoader<Feedback>();
const bool kinds = RegisterEnum<FeedbackKind>({{"CameraShake", FeedbackKind::CameraShake},
                                               {"ScalePunch", FeedbackKind::ScalePunch},
                                               {"ScreenFlash", FeedbackKind::ScreenFlash},
                                               {"Rumble", FeedbackKind::Rumble},
                                               {"Sound", FeedbackKind::Sound}});

// Both limits are allowed values: with 0..10, a 10 passes and 10.5 fails.
float ReadIn(const Json& value, ReadContext& ctx, float lo, float hi) {
  float v = ReadFloat(value, ctx);
  if (v < lo || v > hi)
    ctx.Fail("the value " + value.dump() + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

// One set of keys serves all kinds. A key that the kind has no use for is still range-checked and
// stored, so a "Volume" of 2 fails even on a Rumble. Omitted keys keep the defaults of
// FeedbackEffect.
FeedbackEffect ReadEffect(const Json& json, ReadContext& ctx) {
  FeedbackEffect e;
  bool typed = false;
  ForEachMember(
      json, ctx,
      {"Type", "Duration", "Amplitude", "Frequency", "Amount", "Color", "Alpha", "Low", "High", "Sound", "Volume"},
      [&](const std::string& key, const Json& v) {
        if (key == "Type") {
          if (!v.is_string()) FailType(v, "the name of an effect", ctx);
          FieldCodec<FeedbackKind>::Read(e.Type, v, ctx);
          typed = true;
        } else if (key == "Duration")
          e.Duration = ReadIn(v, ctx, 0.0f, 10.0f);
        else if (key == "Amplitude")
          e.Amplitude = ReadIn(v, ctx, 0.0f, 10.0f);
        else if (key == "Frequency")
          e.Frequency = ReadIn(v, ctx, 0.1f, 200.0f);
        else if (key == "Amount")
          e.Amount = ReadIn(v, ctx, -0.9f, 10.0f);
        else if (key == "Color")
          e.Color = ReadColor(v, ctx);
        else if (key == "Alpha")
          e.Alpha = ReadIn(v, ctx, 0.0f, 1.0f);
        else if (key == "Low")
          e.Low = ReadIn(v, ctx, 0.0f, 1.0f);
        else if (key == "High")
          e.High = ReadIn(v, ctx, 0.0f, 1.0f);
        else if (key == "Sound")
          FieldCodec<std::shared_ptr<SoundClip>>::Read(e.Sound, v, ctx);
        else if (key == "Volume")
          e.Volume = ReadIn(v, ctx, 0.0f, 1.0f);
      });
  // Type defaults to CameraShake, so without this flag an effect with no "Type" would pass as a
  // shake.
  if (!typed) ctx.Fail("an effect needs its \"Type\"");
  // Checked after the whole object is read, since "Sound" may come before or after "Type".
  if (e.Type == FeedbackKind::Sound && !e.Sound) ctx.Fail("a Sound effect needs its \"Sound\"");
  return e;
}

}  // namespace

std::shared_ptr<Feedback> Feedback::FromJson(const Json& json, ReadContext& ctx) {
  auto feedback = std::make_shared<Feedback>();
  ForEachMember(json, ctx, {"type", "Effects"}, [&](const std::string& key, const Json& v) {
    if (key == "type") {
      if (v != "Feedback") ctx.Fail("expected \"Feedback\"");
      return;
    }
    if (!v.is_array()) FailType(v, "an array of effects", ctx);
    for (size_t i = 0; i < v.size(); ++i) {
      ReadContext::Scope scope(ctx, i);
      feedback->Effects.push_back(ReadEffect(v[i], ctx));
    }
  });
  return feedback;
}

}  // namespace crumble::host
