/*
 * Builds an AnimatorController from JSON, turning the names of parameters and states into indices
 * that the animator uses directly. FromJson reads parameters, then states, then the default state
 * and transitions, because each step looks up names in the lists filled before it. Clips are
 * loaded through the engine's asset store along the way. The checks made here are what let
 * Animator index states, motions and parameters without testing them again.
 */
#include "host/animator_controller.h"

#include <algorithm>

#include "host/asset_store.h"
#include "host/engine.h"
#include "host/field_codec.h"
#include "host/name_hash.h"

namespace crumble::host {

namespace {

const bool parameterTypeRegistered = RegisterEnum<AnimatorParameterType>(
    {{"Float", AnimatorParameterType::Float}, {"Trigger", AnimatorParameterType::Trigger}});

// Puts the item's index into the context's scope while it is read, so a failure names the item.
template <class F>
void ForEachItem(const Json& array, ReadContext& ctx, F&& read) {
  if (!array.is_array()) FailType(array, "an array", ctx);
  for (size_t i = 0; i < array.size(); ++i) {
    ReadContext::Scope scope(ctx, i);
    read(array[i]);
  }
}

// Because an empty name fails here, an empty Name after reading an item can only mean that the
// member was absent.
std::string ReadName(const Json& v, ReadContext& ctx) {
  std::string name;
  FieldCodec<std::string>::Read(name, v, ctx);
  if (name.empty()) ctx.Fail("a name cannot be empty");
  return name;
}

// Loading a controller therefore also loads the clips it names.
std::shared_ptr<AnimationClip> ReadClip(const Json& v, ReadContext& ctx) {
  std::string path;
  FieldCodec<std::string>::Read(path, v, ctx);
  return ctx.GetEngine().Assets().Load<AnimationClip>(path, &ctx);
}

void ReadBlend(AnimatorController& controller, AnimatorState& state, const Json& json, ReadContext& ctx) {
  ForEachMember(json, ctx, {"Parameter", "Motions"}, [&](const std::string& key, const Json& v) {
    if (key == "Parameter") {
      std::string name = ReadName(v, ctx);
      state.BlendParameter = controller.FindParameter(AnimatorStringToHash(name));
      // The index test comes first and guards the lookup after it. Requiring a float matters
      // because StateLength reads floats_ at this index.
      if (state.BlendParameter < 0 ||
          controller.Parameters[size_t(state.BlendParameter)].Type != AnimatorParameterType::Float)
        ctx.Fail("no float parameter \"" + name + "\" (parameters come before states)");
    } else {
      ForEachItem(v, ctx, [&](const Json& m) {
        BlendMotion motion;
        ForEachMember(m, ctx, {"Threshold", "Clip"}, [&](const std::string& k, const Json& mv) {
          if (k == "Threshold")
            FieldCodec<float>::Read(motion.Threshold, mv, ctx);
          else
            motion.Clip = ReadClip(mv, ctx);
        });
        if (!motion.Clip) ctx.Fail("a motion needs a \"Clip\"");
        // Equal thresholds and NaN fail too. StateLength divides by the difference of neighbouring
        // thresholds and takes the first and last motions as the ends of the range.
        if (!state.Motions.empty() && !(motion.Threshold > state.Motions.back().Threshold))
          ctx.Fail("motion thresholds must increase");
        state.Motions.push_back(std::move(motion));
      });
    }
  });
  // Runs after the members are read, so Parameter and Motions may come in either order but neither
  // may be missing.
  if (state.BlendParameter < 0 || state.Motions.empty()) ctx.Fail("a blend needs a \"Parameter\" and \"Motions\"");
}

// Any is special only where allowAny is set, that is for From. As a target or default state it is
// looked up like an ordinary name.
int StateIndex(const AnimatorController& controller, const std::string& name, bool allowAny, ReadContext& ctx) {
  if (allowAny && name == "Any") return AnimatorTransition::AnyState;
  int index = controller.FindState(AnimatorStringToHash(name));
  if (index < 0) ctx.Fail("no state \"" + name + "\"");
  return index;
}

const bool loaderRegistered = RegisterJsonAssetLoader<AnimatorController>();

}  // namespace

// A linear search; the first match is the only one, because FromJson refuses a second parameter
// with the same hash.
int AnimatorController::FindParameter(int32_t hash) const {
  for (size_t i = 0; i < Parameters.size(); ++i)
    if (Parameters[i].Hash == hash) return int(i);
  return -1;
}

int AnimatorController::FindState(int32_t hash) const {
  for (size_t i = 0; i < States.size(); ++i)
    if (States[i].Hash == hash) return int(i);
  return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& json, ReadContext& ctx) {
  auto controller = std::make_shared<AnimatorController>();
  if (!json.is_object() || !json.contains("type") || json["type"] != "AnimatorController") {
    ReadContext::Scope scope(ctx, "type");
    ctx.Fail("expected \"type\": \"AnimatorController\"");
  }
  // Parameters and states first: transitions and blends name them.
  static const char* order[] = {"Parameters", "States", "DefaultState", "Transitions"};
  // This only rejects unknown keys. The reading order comes from the sequence of blocks below, not
  // from this array or from the order in the file.
  for (auto it = json.begin(); it != json.end(); ++it)
    if (it.key() != "type" && std::find_if(std::begin(order), std::end(order),
                                           [&](const char* k) { return it.key() == k; }) == std::end(order)) {
      ReadContext::Scope scope(ctx, it.key());
      ctx.Fail("unknown field \"" + it.key() + "\"");
    }
  if (json.contains("Parameters")) {
    ReadContext::Scope scope(ctx, "Parameters");
    ForEachItem(json["Parameters"], ctx, [&](const Json& p) {
      AnimatorParameter parameter;
      ForEachMember(p, ctx, {"Name", "Type", "Default"}, [&](const std::string& key, const Json& v) {
        if (key == "Name")
          parameter.Name = ReadName(v, ctx);
        else if (key == "Type")
          FieldCodec<AnimatorParameterType>::Read(parameter.Type, v, ctx);
        else
          FieldCodec<float>::Read(parameter.Default, v, ctx);
      });
      if (parameter.Name.empty()) ctx.Fail("a parameter needs a \"Name\"");
      parameter.Hash = AnimatorStringToHash(parameter.Name);
      // Compares hashes, since these are what callers pass at run time; two different names with
      // equal hashes would be refused as well.
      if (controller->FindParameter(parameter.Hash) >= 0)
        ctx.Fail("the parameter \"" + parameter.Name + "\" exists twice");
      controller->Parameters.push_back(std::move(parameter));
    });
  }
  {
    ReadContext::Scope scope(ctx, "States");
    if (!json.contains("States")) ctx.Fail("a controller needs at least one state");
    ForEachItem(json["States"], ctx, [&](const Json& s) {
      AnimatorState state;
      ForEachMember(s, ctx, {"Name", "Clip", "Blend", "Speed"}, [&](const std::string& key, const Json& v) {
        if (key == "Name")
          state.Name = ReadName(v, ctx);
        else if (key == "Clip")
          state.Clip = ReadClip(v, ctx);
        else if (key == "Blend")
          ReadBlend(*controller, state, v, ctx);
        else
          FieldCodec<float>::Read(state.Speed, v, ctx);
      });
      if (state.Name.empty()) ctx.Fail("a state needs a \"Name\"");
      // The two sides are equal when the state has both a clip and motions or neither, and both
      // cases fail. Animator relies on this: without a Clip it reads the motions unchecked.
      if (bool(state.Clip) == !state.Motions.empty()) ctx.Fail("a state plays either a \"Clip\" or a \"Blend\"");
      state.Hash = AnimatorStringToHash(state.Name);
      if (controller->FindState(state.Hash) >= 0) ctx.Fail("the state \"" + state.Name + "\" exists twice");
      controller->States.push_back(std::move(state));
    });
    // An empty array passes the check for the member above but would leave the animator no state
    // to enter.
    if (controller->States.empty()) ctx.Fail("a controller needs at least one state");
  }
  // Resolved only now, when every state is known. Without the member DefaultState keeps its
  // initial value, which the animator clamps to the list.
  if (json.contains("DefaultState")) {
    ReadContext::Scope scope(ctx, "DefaultState");
    controller->DefaultState = StateIndex(*controller, ReadName(json["DefaultState"], ctx), false, ctx);
  }
  // The file's order is kept and acts as priority, since TryTransitions takes the first transition
  // that fits.
  if (json.contains("Transitions")) {
    ReadContext::Scope scope(ctx, "Transitions");
    ForEachItem(json["Transitions"], ctx, [&](const Json& t) {
      AnimatorTransition transition;
      bool hasTo = false;
      ForEachMember(t, ctx, {"From", "To", "Trigger", "ExitTime"}, [&](const std::string& key, const Json& v) {
        if (key == "From")
          transition.From = StateIndex(*controller, ReadName(v, ctx), true, ctx);
        else if (key == "To") {
          transition.To = StateIndex(*controller, ReadName(v, ctx), false, ctx);
          hasTo = true;
        } else if (key == "Trigger") {
          std::string name = ReadName(v, ctx);
          transition.Trigger = controller->FindParameter(AnimatorStringToHash(name));
          // TryTransitions tests and clears triggers_ at this index, and only trigger parameters
          // ever have their flag set there; a float would make the transition impossible.
          if (transition.Trigger < 0 ||
              controller->Parameters[size_t(transition.Trigger)].Type != AnimatorParameterType::Trigger)
            ctx.Fail("no trigger parameter \"" + name + "\"");
        } else {
          FieldCodec<float>::Read(transition.ExitTime, v, ctx);
          transition.HasExitTime = true;
        }
      });
      if (!hasTo) ctx.Fail("a transition needs a \"To\"");
      // With neither condition the transition would be taken on the first advance in its From
      // state.
      if (transition.Trigger < 0 && !transition.HasExitTime)
        ctx.Fail("a transition needs a \"Trigger\" or an \"ExitTime\"");
      // Any also matches the transition's own target. With just an ExitTime of 1, the target would
      // be entered again each time it reached its end; a trigger is consumed and so fires the
      // transition once.
      if (transition.From == AnimatorTransition::AnyState && transition.Trigger < 0)
        ctx.Fail("a transition from \"Any\" needs a \"Trigger\"");
      controller->Transitions.push_back(transition);
    });
  }
  return controller;
}

}  // namespace crumble::host
