// A scene object: a name, a layer, an active flag, a transform, components and children. A scene
// owns its root objects; an object owns its components and its children.
// Main thread only; Children() and Components() are views of the object's own lists and change as
// children and components come and go.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/event.h"
#include "host/transform.h"

namespace crumble::host {

class Scene;
class Engine;
struct ObjectSource;

class SceneObject {
 public:
  SceneObject(Engine& engine, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  Engine& GetEngine() const { return *engine_; }
  Scene* GetScene() const { return scene_; }
  Lifetime GetLifetime() const { return lifetime_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  /// Physics layer, 0..31.
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  // --- Activation -------------------------------------------------------------------------------
  bool ActiveSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Activating runs Awake (first time) and OnEnable on the components that become active;
  /// deactivating runs OnDisable and stops their routines.
  void SetActive(bool active);

  // --- Hierarchy --------------------------------------------------------------------------------
  SceneObject* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  int ChildCount() const { return int(children_.size()); }
  SceneObject* Child(int index) const { return children_.at(size_t(index)).get(); }
  /// The first child (depth-first) with this name, or null.
  SceneObject* FindChild(const std::string& name) const;
  /// Moves the object under `parent` (null: the root of the parent's scene or of its own scene).
  /// With `worldPositionStays` the world placement is kept.
  void SetParent(SceneObject* parent, bool worldPositionStays = true);
  bool IsDescendantOf(const SceneObject& ancestor) const;

  // --- Components -------------------------------------------------------------------------------
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), HookMaskOf<T>(), ExecutionOrderOf<T>());
    return raw;
  }
  /// Adds an already built component (the component registry builds them by type name).
  Component* AddComponent(std::unique_ptr<Component> component, uint8_t hookMask, int executionOrder) {
    Component* raw = component.get();
    Attach(std::move(component), hookMask, executionOrder);
    return raw;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->markedForDestroy_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// The first component of type T for which `accept` holds, without collecting the others.
  template <class T, class Predicate>
  T* FindComponent(Predicate accept) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->markedForDestroy_ && accept(*t)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->markedForDestroy_) found.push_back(t);
    return found;
  }
  /// This object first, then its children depth-first. Inactive objects are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive);
    return found;
  }
  /// This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  /// True once Destroy was called on it or an ancestor (it still exists until the frame ends).
  bool IsMarkedForDestroy() const;

  /// Where the object was built from, when it came from a scene or template file.
  const std::shared_ptr<const ObjectSource>& Source() const { return source_; }
  void SetSource(std::shared_ptr<const ObjectSource> source) { source_ = std::move(source); }

 private:
  friend class Engine;
  friend class Scene;
  friend class Component;

  template <class T>
  void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->markedForDestroy_) found.push_back(t);
    for (const auto& child : children_) child->CollectInChildren(found, includeInactive);
  }

  void Attach(std::unique_ptr<Component> component, uint8_t hookMask, int executionOrder);
  void UpdateActiveInHierarchy(bool parentActive);
  void SetSceneRecursive(Scene* scene);

  Engine* engine_;
  Scene* scene_ = nullptr;
  SceneObject* parent_ = nullptr;
  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool markedForDestroy_ = false;
  bool destroyHooksRunning_ = false;  // its subtree's OnDisable and OnDestroy hooks run now
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
  std::shared_ptr<const ObjectSource> source_;
};

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}

}  // namespace crumble::host
