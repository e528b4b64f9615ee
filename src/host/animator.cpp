/*
 * Plays controller states on scene objects, with AnimatorRunner, an engine service, walking the
 * known animators on each OnAnimate. Parameter values, current state and bound targets belong to
 * one controller: EnsureInitialised rebuilds them when Controller points to another, so the public
 * methods here that index them either call it first or compare initialisedFor_. Advance may take a
 * transition, moves the time on, writes curves through targets bound on first use, and calls
 * events last. Time is kept as an unwrapped fraction of the state's length, and each clip derives
 * its own local time from it.
 */
#include "host/animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/component_registry.h"
#include "host/engine.h"
#include "host/name_hash.h"
#include "host/ref.h"
#include "host/scene_object.h"

namespace crumble::host {

namespace {

// Registration is a side effect of this initialiser, so it happens during static initialisation.
// AdvanceAll still clamps Speed at 0, because code can write the public field directly.
const bool registered = RegisterComponent<Animator>("Animator", [](auto& type) {
  type.Field("Controller", &Animator::Controller).Field("Speed", &Animator::Speed, Between(0, 1000));
});

/// Advances the engine's animators once per frame, in the order they were first enabled.
class AnimatorRunner {
 public:
  // OnEnable comes here on every enabling, so a known animator is left at its old place; a second
  // entry would advance it twice a frame.
  void Add(Animator* animator) {
    for (const Ref<Animator>& a : animators_)
      if (a.Get() == animator) return;
    animators_.emplace_back(animator);
  }
  // Disabled animators stay in the list and are only skipped, which is how they keep their place
  // in the order; entries leave once their animator is gone.
  void AdvanceAll(float seconds) {
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    // An event may enable or create animators: walk a snapshot.
    std::vector<Ref<Animator>> snapshot = animators_;
    // Each reference is resolved again at its turn, because an event of an earlier animator may
    // have destroyed or disabled this one since the snapshot.
    for (const Ref<Animator>& a : snapshot)
      if (Animator* animator = a.Get(); animator && animator->IsActiveAndEnabled())
        animator->Advance(seconds * std::max(0.0f, animator->Speed));
  }
  bool hooked = false;

 private:
  std::vector<Ref<Animator>> animators_;
};

/// Local time of a clip at an unwrapped time: wrapped for loops, clamped otherwise.
float ClipTime(const AnimationClip& clip, float time) {
  // Must come before the fmod, which gives NaN for a length of 0.
  if (clip.Length <= 0.0f) return 0.0f;
  // With a length of 0.6, time 1.3 gives 0.1. An exact multiple of the length gives 0, so a loop
  // shows its first key there and not its last.
  if (clip.Loop) return std::fmod(std::max(0.0f, time), clip.Length);
  return std::clamp(time, 0.0f, clip.Length);
}

// Walks one path segment per round, taking the first child with a matching name. An empty path
// returns the root itself, and a missing segment sets at to null, which ends the walk and is
// returned.
SceneObject* FindPath(SceneObject& root, const std::string& path) {
  SceneObject* at = &root;
  size_t begin = 0;
  while (at && begin < path.size()) {
    size_t end = path.find('/', begin);
    std::string name = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    SceneObject* next = nullptr;
    for (const auto& child : at->Children())
      if (child->Name() == name) {
        next = child.get();
        break;
      }
    at = next;
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return at;
}

}  // namespace

int32_t Animator::StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

void Animator::OnEnable() {
  Engine& engine = GameObject().GetEngine();
  AnimatorRunner& runner = engine.Service<AnimatorRunner>();
  // The runner is shared by the engine's animators, so only the first one to be enabled
  // subscribes; a second subscription would advance them all twice a frame.
  if (!runner.hooked) {
    runner.hooked = true;
    AnimatorRunner* r = &runner;
    Engine* e = &engine;
    engine.OnAnimate.Subscribe([r, e] { r->AdvanceAll(e->GetClock().DeltaTime()); });
  }
  runner.Add(this);
}

// Callers check Controller for null first. Switching controllers drops pending triggers and set
// floats, since both are indexed by the old controller's parameters. The controller must have at
// least one state, which FromJson ensures; otherwise the clamp of DefaultState would have no valid
// range.
void Animator::EnsureInitialised() {
  if (initialisedFor_ == Controller.get()) return;
  initialisedFor_ = Controller.get();
  floats_.assign(Controller->Parameters.size(), 0.0f);
  triggers_.assign(Controller->Parameters.size(), false);
  for (size_t i = 0; i < Controller->Parameters.size(); ++i) floats_[i] = Controller->Parameters[i].Default;
  targets_.clear();
  targetsByKey_.clear();
  clipTargets_.clear();
  EnterState(std::clamp(Controller->DefaultState, 0, int(Controller->States.size()) - 1));
}

void Animator::SetTrigger(int32_t id) {
  if (!Controller) return;
  EnsureInitialised();
  int p = Controller->FindParameter(id);
  if (p >= 0 && Controller->Parameters[size_t(p)].Type == AnimatorParameterType::Trigger) triggers_[size_t(p)] = true;
}

void Animator::ResetTrigger(int32_t id) {
  if (!Controller) return;
  EnsureInitialised();
  int p = Controller->FindParameter(id);
  // No type check is needed: SetTrigger raises flags only for trigger parameters, so the slot of a
  // float is already false.
  if (p >= 0) triggers_[size_t(p)] = false;
}

bool Animator::GetTrigger(int32_t id) const {
  // A const method cannot initialise. Until SetTrigger or Advance has done so for this controller
  // no trigger can be pending, and after a swap the old flags would belong to other parameters.
  if (!Controller || initialisedFor_ != Controller.get()) return false;
  int p = Controller->FindParameter(id);
  return p >= 0 && triggers_[size_t(p)];
}

void Animator::SetFloat(int32_t id, float value) {
  if (!Controller) return;
  EnsureInitialised();
  int p = Controller->FindParameter(id);
  if (p >= 0 && Controller->Parameters[size_t(p)].Type == AnimatorParameterType::Float) floats_[size_t(p)] = value;
}

float Animator::GetFloat(int32_t id) const {
  if (!Controller) return 0.0f;
  int p = Controller->FindParameter(id);
  if (p < 0) return 0.0f;
  // Before initialisation this answers with the default that EnsureInitialised would store, so
  // callers see the same value either way.
  if (initialisedFor_ != Controller.get()) return Controller->Parameters[size_t(p)].Default;
  return floats_[size_t(p)];
}

int32_t Animator::CurrentStateHash() const {
  if (!Controller) return 0;
  // Reports the state that EnsureInitialised would enter, with the same clamp, while state_ is
  // unset or still refers to another controller.
  if (initialisedFor_ != Controller.get())
    return Controller->States[size_t(std::clamp(Controller->DefaultState, 0, int(Controller->States.size()) - 1))].Hash;
  return Controller->States[size_t(state_)].Hash;
}

void Animator::EnterState(int state) {
  state_ = state;
  normalizedTime_ = 0.0f;
  // Stays set until the next Advance reads it, even if SetTrigger or SetFloat caused the
  // initialisation, so events at time 0 of the default state are not lost.
  enteredThisAdvance_ = true;
}

// Takes at most one transition per advance, the first that fits in the controller's order. Only
// the trigger of the transition taken is consumed; other pending ones wait. The exit time is
// compared with the unwrapped time reached by the previous advance, so an ExitTime of 2 lets a
// looping clip play twice.
void Animator::TryTransitions() {
  for (const AnimatorTransition& t : Controller->Transitions) {
    if (t.From != AnimatorTransition::AnyState && t.From != state_) continue;
    if (t.Trigger >= 0 && !triggers_[size_t(t.Trigger)]) continue;
    if (t.HasExitTime && normalizedTime_ < t.ExitTime) continue;
    if (t.Trigger >= 0) triggers_[size_t(t.Trigger)] = false;
    EnterState(t.To);
    return;
  }
}

float Animator::StateLength(const AnimatorState& state, std::vector<float>& weights) const {
  weights.assign(std::max<size_t>(1, state.Motions.size()), 0.0f);
  if (state.Clip) {
    weights[0] = 1.0f;
    return state.Clip->Length;
  }
  float p = floats_[size_t(state.BlendParameter)];
  const auto& motions = state.Motions;
  // Values outside the thresholds use the end motion alone. This also covers a blend with a single
  // motion, so the interpolation below has two neighbours to work with.
  if (p <= motions.front().Threshold)
    weights.front() = 1.0f;
  else if (p >= motions.back().Threshold)
    weights.back() = 1.0f;
  else
    for (size_t i = 0; i + 1 < motions.size(); ++i)
      if (p < motions[i + 1].Threshold) {
        float u = (p - motions[i].Threshold) / (motions[i + 1].Threshold - motions[i].Threshold);
        weights[i] = 1.0f - u;
        weights[i + 1] = u;
        break;
      }
  float length = 0.0f;
  for (size_t i = 0; i < motions.size(); ++i) length += weights[i] * motions[i].Clip->Length;
  return length;
}

void Animator::Advance(float seconds) {
  if (!Controller) return;
  EnsureInitialised();
  TryTransitions();
  // Looked up after TryTransitions, which may have changed state_; a state entered there already
  // advances by this frame's time.
  const AnimatorState& state = Controller->States[size_t(state_)];
  float length = StateLength(state, weights_);
  float step = std::max(0.0f, seconds) * state.Speed;
  float previous = normalizedTime_;
  bool fromStart = enteredThisAdvance_;
  enteredThisAdvance_ = false;
  // A state of length 0 jumps by a whole unit on any positive step, so its exit time can still be
  // reached without dividing by zero.
  normalizedTime_ += length > 0.0f ? step / length : (step > 0.0f ? 1.0f : 0.0f);
  ApplyCurves(state, weights_);

  // Events of the clip that dominates the state (the only one for a clip state).
  size_t dominant = size_t(std::max_element(weights_.begin(), weights_.end()) - weights_.begin());
  // On equal weights max_element picks the first motion. The fractions are scaled by this clip's
  // own length, not the blended one, because its event times are in its own seconds.
  const AnimationClip& clip = state.Clip ? *state.Clip : *state.Motions[dominant].Clip;
  FireEvents(clip, previous * clip.Length, normalizedTime_ * clip.Length, fromStart);
}

// The list runs parallel to clip.Curves, with -1 for unbound curves. The returned reference
// survives later insertions because map nodes do not move.
const std::vector<int>& Animator::TargetsOf(const AnimationClip& clip) {
  auto it = clipTargets_.find(&clip);
  if (it != clipTargets_.end()) return it->second;
  std::vector<int> targets;
  for (const AnimationCurve& curve : clip.Curves) targets.push_back(BindTarget(curve));
  return clipTargets_.emplace(&clip, std::move(targets)).first->second;
}

// Curves with the same path, component and field share one target, which lets a blend average
// them. Failures are cached too: an object added later is not found until another controller is
// initialised.
int Animator::BindTarget(const AnimationCurve& curve) {
  std::string key = curve.Path + "|" + curve.Component + "|" + curve.Field;
  if (auto it = targetsByKey_.find(key); it != targetsByKey_.end()) return it->second;
  Target target;
  if (SceneObject* object = FindPath(GameObject(), curve.Path)) {
    if (curve.Component == "Transform") {
      static const char* channels[] = {"LocalPosition.x", "LocalPosition.y", "LocalPosition.z",
                                       "LocalScale.x",    "LocalScale.y",    "LocalScale.z"};
      for (int i = 0; i < 6; ++i)
        if (curve.Field == channels[i]) target.channel = i;
      if (target.channel >= 0) {
        target.object = object;
        target.lifetime = object->GetLifetime();
      }
    } else if (const FloatFieldAccessor* access = FindAnimatableFloat(curve.Component, curve.Field)) {
      for (const auto& component : object->Components())
        if (float* value = (*access)(*component)) {
          target.value = value;
          target.lifetime = component->GetLifetime();
          break;
        }
    }
  }
  // A curve whose object or component is missing animates nothing (-1).
  int index = -1;
  if (target.value || target.object) {
    index = int(targets_.size());
    targets_.push_back(target);
  }
  targetsByKey_[key] = index;
  return index;
}

void Animator::WriteTarget(int index, float value) {
  const Target& t = targets_[size_t(index)];
  // The target may have been destroyed since it was bound, which would leave value or object
  // dangling.
  if (t.lifetime.expired()) return;
  if (t.value) {
    *t.value = value;
    return;
  }
  // Reads the whole vector and replaces one component, so the other axes keep their values.
  // Channel 4, for example, is index 1 of the scale, its y.
  Transform& transform = t.object->GetTransform();
  if (t.channel < 3) {
    Vec3 p = transform.LocalPosition();
    p[t.channel] = value;
    transform.SetLocalPosition(p);
  } else {
    Vec3 s = transform.LocalScale();
    s[t.channel - 3] = value;
    transform.SetLocalScale(s);
  }
}

void Animator::ApplyCurves(const AnimatorState& state, const std::vector<float>& weights) {
  if (state.Clip) {
    const std::vector<int>& targets = TargetsOf(*state.Clip);
    float time = ClipTime(*state.Clip, normalizedTime_ * state.Clip->Length);
    for (size_t i = 0; i < targets.size(); ++i)
      if (targets[i] >= 0) WriteTarget(targets[i], state.Clip->Curves[i].Evaluate(time));
    return;
  }
  // A blend: the weighted average of every motion that animates a target.
  for (const BlendMotion& motion : state.Motions) TargetsOf(*motion.Clip);
  // Sized only after the loop above has bound every motion, because binding can grow targets_ and
  // the new indices must fit.
  accumulated_.assign(targets_.size(), 0.0f);
  accumulatedWeight_.assign(targets_.size(), 0.0f);
  for (size_t m = 0; m < state.Motions.size(); ++m) {
    if (weights[m] <= 0.0f) continue;
    const AnimationClip& clip = *state.Motions[m].Clip;
    const std::vector<int>& targets = TargetsOf(clip);
    // Motions share the fraction, not the seconds: at 0.5 a 0.4-second clip is read at 0.2 and a
    // 0.8-second clip at 0.4, which keeps them in step.
    float time = ClipTime(clip, normalizedTime_ * clip.Length);
    for (size_t i = 0; i < targets.size(); ++i) {
      if (targets[i] < 0) continue;
      accumulated_[size_t(targets[i])] += weights[m] * clip.Curves[i].Evaluate(time);
      accumulatedWeight_[size_t(targets[i])] += weights[m];
    }
  }
  // Dividing by the weight that reached the target keeps a curve found in only one motion at full
  // strength: value 8 at weight 0.25 adds 2, and 2 / 0.25 is 8 again. Targets without weight are
  // left untouched.
  for (size_t t = 0; t < targets_.size(); ++t)
    if (accumulatedWeight_[t] > 0.0f) WriteTarget(int(t), accumulated_[t] / accumulatedWeight_[t]);
}

void Animator::FireEvents(const AnimationClip& clip, float fromTime, float toTime, bool fromStart) {
  // A zero step fires nothing, except on the advance that entered the state, where an event at 0
  // is still due.
  if (clip.Events.empty() || (toTime <= fromTime && !fromStart)) return;
  // Events in (from, to]; an event at 0 also fires on the advance that entered the state.
  auto passes = [&](float t) { return (t > fromTime || (fromStart && t >= fromTime)) && t <= toTime; };
  if (!clip.Loop || clip.Length <= 0.0f) {
    for (const AnimationEventKey& e : clip.Events) {
      // An earlier event may have disabled the animator, and the remaining ones must then not
      // fire.
      if (!IsActiveAndEnabled()) return;
      if (passes(e.Time)) CallEvent(e);
    }
    return;
  }
  // A looping clip: every repetition the advance crossed (a long frame may cross several).
  int firstLoop = int(std::floor(fromTime / clip.Length));
  int lastLoop = int(std::floor(toTime / clip.Length));
  // With length 0.6, an advance from 0.5 to 1.3 covers loops 0 to 2, and an event at 0.3 is tried
  // at 0.3, 0.9 and 1.5; only 0.9 lies in the range. At most 16 repetitions are walked, which
  // bounds the work of a huge step.
  for (int loop = firstLoop; loop <= lastLoop && loop - firstLoop < 16; ++loop)
    for (const AnimationEventKey& e : clip.Events) {
      if (!IsActiveAndEnabled()) return;
      if (passes(e.Time + float(loop) * clip.Length)) CallEvent(e);
    }
}

// Collects the components first, so a called method that adds some does not disturb the walk. Once
// the animator itself is gone no further call is made. Each component gets at most one call, from
// the first binder that accepts its type.
void Animator::CallEvent(const AnimationEventKey& key) {
  std::vector<Component*> receivers;
  for (const auto& c : GameObject().Components()) receivers.push_back(c.get());
  Lifetime self = GetLifetime();
  for (Component* c : receivers) {
    if (self.expired() || c == this) continue;
    for (const BoundEventCall& call : key.Calls)
      if (call(*c)) break;
  }
}

}  // namespace crumble::host
