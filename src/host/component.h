// A behaviour attached to a scene object. The engine calls its hooks at fixed moments:
//   Awake            once, when its object is first active (at once for objects built in code)
//   OnEnable         each time it becomes enabled on an active object
//   Start            once, before its first FixedUpdate/Update (in the frame after it awoke)
//   FixedUpdate      each physics step
//   Update           each frame
//   LateUpdate       each frame, after routines and animations advanced
//   OnTriggerEnter   when a trigger collider of its object touches another collider, or back
//   OnBecameVisible / OnBecameInvisible   when one of its object's renderers enters or leaves all views
//   OnDisable        when it is disabled or its object deactivated
//   OnDestroy        when it or its object is destroyed (at the end of the frame)
// Components with an execution order run their per-frame hooks before (negative) or after
// (positive) the others: declare `static constexpr int ExecutionOrder = -10000;` in the class.
// Main thread only. A component is owned by its object, as are the components its look-ups return:
// they are valid until destroyed (a Ref, or GetLifetime(), tells when).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/event.h"
#include "host/routine.h"

namespace crumble::host {

class SceneObject;
class Transform;
class Collider;
class Engine;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  // --- Hooks ----------------------------------------------------------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // --- Identity --------------------------------------------------------------------------------
  SceneObject& GameObject() const { return *owner_; }
  Transform& GetTransform() const;
  /// The registered type name ("VoxelMesh"), or empty for unregistered types.
  const std::string& TypeName() const { return typeName_; }
  /// Set by the component registry when it builds the component.
  void SetTypeName(std::string name) { typeName_ = std::move(name); }
  Lifetime GetLifetime() const { return lifetime_; }
  /// True from the end-of-frame destruction on (and while OnDestroy runs).
  bool IsDestroyed() const { return destroyed_; }

  // --- Enabled state ----------------------------------------------------------------------------
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and on an object that is active in its hierarchy.
  bool IsActiveAndEnabled() const;

  // --- Routines ---------------------------------------------------------------------------------
  /// Runs the routine's first step now. Returns an empty handle (and runs nothing) when the
  /// object is inactive.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // --- Look-ups on the same object, its children and its ancestors -----------------------------
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

 private:
  friend class SceneObject;
  friend class Engine;

  SceneObject* owner_ = nullptr;
  std::string typeName_;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
  std::vector<std::shared_ptr<RoutineState>> routines_;
  uint64_t sequence_ = 0;
  int typeList_ = -1;  // the engine's list of components of this concrete type
  int executionOrder_ = 0;
  uint8_t hookMask_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool queuedForStart_ = false;
  bool enabledHookCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
  bool markedForDestroy_ = false;
};

/// Bits of the per-frame hooks a component type overrides, so that the engine calls only those.
enum HookBits : uint8_t { HookFixedUpdate = 1, HookUpdate = 2, HookLateUpdate = 4 };

template <class T>
constexpr uint8_t HookMaskOf() {
  // A hook counts as overridden unless `&T::Hook` plainly names the base's own function (when the
  // derived class hides its override from us, we call it to be safe).
  uint8_t mask = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; })
    mask |= HookFixedUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; }) mask |= HookUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; })
    mask |= HookLateUpdate;
  return mask;
}

template <class T>
constexpr int ExecutionOrderOf() {
  if constexpr (requires { T::ExecutionOrder; })
    return T::ExecutionOrder;
  else
    return 0;
}

}  // namespace crumble::host
