// An animator's state machine: parameters (triggers and floats), states that play a clip or blend
// clips by a float, and transitions. JSON under content/animations/:
//
//   { "type": "AnimatorController",
//     "Parameters": [ { "Name": "Speed", "Type": "Float", "Default": 0 },
//                     { "Name": "GroundAttack", "Type": "Trigger" } ],
//     "DefaultState": "Locomotion",
//     "States": [
//       { "Name": "Locomotion", "Blend": { "Parameter": "Speed", "Motions": [
//           { "Threshold": 0, "Clip": "animations/idle.json" },
//           { "Threshold": 1, "Clip": "animations/walk.json" } ] } },
//       { "Name": "GroundAttack", "Clip": "animations/ground_attack.json", "Speed": 1 } ],
//     "Transitions": [
//       { "From": "Locomotion", "To": "GroundAttack", "Trigger": "GroundAttack" },
//       { "From": "GroundAttack", "To": "Locomotion", "ExitTime": 1 } ] }
//
// A transition fires when its trigger is set (the trigger is then consumed) and, when it has an
// "ExitTime", once the state's normalised time has reached it; "From": "Any" leaves any state.
// Transitions are tried in authored order; switching is immediate (no cross-fade).
//
// A controller is shared (shared_ptr) by the asset store and its animators and only read once
// loaded; it holds its clips through shared_ptr too. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/animator_clip.h"

namespace crumble::host {

enum class AnimatorParameterType { Float, Trigger };

struct AnimatorParameter {
  std::string Name;
  int32_t Hash = 0;
  AnimatorParameterType Type = AnimatorParameterType::Float;
  float Default = 0.0f;
};

struct BlendMotion {
  float Threshold = 0.0f;
  std::shared_ptr<AnimationClip> Clip;
};

struct AnimatorState {
  std::string Name;
  int32_t Hash = 0;
  /// Plays this clip, or (when null) blends Motions by BlendParameter.
  std::shared_ptr<AnimationClip> Clip;
  int BlendParameter = -1;           // index into Parameters
  std::vector<BlendMotion> Motions;  // increasing thresholds
  float Speed = 1.0f;
};

struct AnimatorTransition {
  static constexpr int AnyState = -1;
  int From = AnyState;  // index into States
  int To = 0;
  int Trigger = -1;  // index into Parameters; -1: none
  bool HasExitTime = false;
  float ExitTime = 1.0f;
};

class AnimatorController {
 public:
  std::vector<AnimatorParameter> Parameters;
  std::vector<AnimatorState> States;
  std::vector<AnimatorTransition> Transitions;
  int DefaultState = 0;

  /// Index of a parameter by its name's hash, or -1.
  int FindParameter(int32_t hash) const;
  /// Index of a state by its name's hash, or -1.
  int FindState(int32_t hash) const;

  /// Reads a controller file's JSON (loading its clips through the engine's asset store).
  static std::shared_ptr<AnimatorController> FromJson(const Json& json, ReadContext& ctx);
};

}  // namespace crumble::host
