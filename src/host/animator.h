// The animator: plays an AnimatorController's states on its object. Parameters are addressed by the
// hashes of their names (AnimatorStringToHash, host/name_hash.h): triggers stay set until a
// transition consumes them, floats feed blends. Every enabled animator on an active object is
// advanced once per frame in the engine's OnAnimate phase (after routines, before LateUpdate), by
// the frame's game time × Speed: transitions first, then the state's curves are written, then the
// events the state's clip passed are called, in time order. A disabled animator keeps its state
// and its pending triggers and does not advance.
// Main thread only; Controller is shared (shared_ptr) with the asset store, and a curve writes its
// bound field only while that field's component lives.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "host/animator_controller.h"
#include "host/component.h"

namespace crumble::host {

class SceneObject;

class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> Controller;
  /// Multiplies the game time the animator advances by. [Limit: >= 0]
  float Speed = 1.0f;

  void OnEnable() override;

  static int32_t StringToHash(std::string_view name);

  /// Unknown parameters and parameters of the other type are ignored.
  void SetTrigger(int32_t id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(int32_t id);
  /// True while the trigger is set and no transition has consumed it.
  bool GetTrigger(int32_t id) const;
  void SetFloat(int32_t id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  /// The float's value; 0 for an unknown parameter.
  float GetFloat(int32_t id) const;
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }

  /// Hash of the current state's name (0 without a controller).
  int32_t CurrentStateHash() const;
  bool IsInState(std::string_view name) const { return CurrentStateHash() == StringToHash(name); }
  /// Time in the current state as a fraction of its length (above 1 once a clip has passed its end).
  float NormalizedTime() const { return normalizedTime_; }

  /// Runs `seconds` of animation now (the engine calls it each frame with DeltaTime × Speed).
  void Advance(float seconds);

 private:
  struct Target {
    float* value = nullptr;         // a registered component field
    SceneObject* object = nullptr;  // or a transform channel of this object
    int channel = -1;               // 0..2 local position, 3..5 local scale
    Lifetime lifetime;
  };

  void EnsureInitialised();
  void EnterState(int state);
  void TryTransitions();
  float StateLength(const AnimatorState& state, std::vector<float>& weights) const;
  const std::vector<int>& TargetsOf(const AnimationClip& clip);
  int BindTarget(const AnimationCurve& curve);
  void WriteTarget(int target, float value);
  void ApplyCurves(const AnimatorState& state, const std::vector<float>& weights);
  void FireEvents(const AnimationClip& clip, float fromTime, float toTime, bool fromStart);
  void CallEvent(const AnimationEventKey& key);

  const AnimatorController* initialisedFor_ = nullptr;
  std::vector<float> floats_;
  std::vector<bool> triggers_;
  int state_ = -1;
  float normalizedTime_ = 0.0f;
  bool enteredThisAdvance_ = false;
  std::vector<Target> targets_;
  std::map<std::string, int> targetsByKey_;
  std::map<const AnimationClip*, std::vector<int>> clipTargets_;
  std::vector<float> weights_;
  std::vector<float> accumulated_;
  std::vector<float> accumulatedWeight_;
};

}  // namespace crumble::host
