/*
 * Keeps the object tree consistent: who owns an object, which scene it belongs to and whether it
 * is active. Ownership sits in the parent's child list or, for a root, in the scene's root list,
 * while parent_ and scene_ are plain back pointers that SetParent updates together with it. An
 * object's effective activity combines its own flag with its parent's, and changes to it flow down
 * the tree, telling the engine about each component on the way.
 */
#include "host/scene_object.h"

#include <algorithm>
#include <stdexcept>

#include "host/assert.h"
#include "host/engine.h"
#include "host/scene.h"

namespace crumble::host {

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() {
  // Children go first, then the components; Refs to all of them expire with their lifetimes.
  children_.clear();
  components_.clear();
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("SceneObject::SetLayer: layer must be 0..31");
  if (layer_ == layer) return;
  layer_ = layer;
  transform_.NotifyChanged();
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  UpdateActiveInHierarchy(parentActive);
}

void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // Children depend only on this object's effective state, so if that is unchanged the whole
  // subtree is already right. For example, a child switched off by itself stays inactive when its
  // parent turns active, and the walk stops there.
  if (now == activeInHierarchy_) {
    return;
  }
  activeInHierarchy_ = now;
  // Both branches loop by index and read the size again each round, so a component or child
  // appended during a callback cannot invalidate an iterator.
  if (now) {
    // Parent's components first, then children, as the object tree is read.
    for (size_t i = 0; i < components_.size(); ++i) engine_->ActivateComponent(*components_[i]);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(true);
  } else {
    for (size_t i = 0; i < components_.size(); ++i) engine_->DeactivateComponent(*components_[i]);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(false);
  }
}

SceneObject* SceneObject::FindChild(const std::string& name) const {
  // Searches depth first: a match deep inside the first child wins over a direct child that comes
  // later in the list.
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
    if (SceneObject* found = child->FindChild(name)) return found;
  }
  return nullptr;
}

bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

bool SceneObject::IsMarkedForDestroy() const {
  // The mark is set on single objects, so an object also counts as marked when an ancestor is.
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o->markedForDestroy_) return true;
  return false;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
  CRUMBLE_ASSERT(!destroyHooksRunning_,
                 "SetParent on an object whose destruction hooks are running: move it out before destroying it");
  CRUMBLE_ASSERT(!parent || !parent->destroyHooksRunning_,
                 "SetParent under an object whose destruction hooks are running: its new children would be "
                 "deleted without their own hooks; choose a parent that stays");
  if (parent == parent_) return;
  if (parent == this || (parent && parent->IsDescendantOf(*this)))
    throw std::invalid_argument("SceneObject::SetParent: an object cannot be parented under itself");
  // Read before relinking, since afterwards the same local values would be measured from the new
  // parent.
  Vec3 worldPosition = transform_.Position();
  Quat worldRotation = transform_.Rotation();
  Vec3 worldScale = transform_.LossyScale();

  // Take ownership out of the old place.
  std::unique_ptr<SceneObject> self;
  // The pointer is moved out before its slot is erased; erasing a slot that still owned the object
  // would delete it in the middle of this call.
  auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == this; });
    if (it != list.end()) {
      self = std::move(*it);
      list.erase(it);
    }
  };
  if (parent_)
    take(parent_->children_);
  else if (scene_)
    take(scene_->roots_);
  if (!self) throw std::logic_error("SceneObject::SetParent: object is not owned by its parent or scene");

  Scene* newScene = parent ? parent->scene_ : scene_;
  parent_ = parent;
  if (parent)
    parent->children_.push_back(std::move(self));
  else
    newScene->roots_.push_back(std::move(self));
  SetSceneRecursive(newScene);

  if (worldPositionStays) {
    Transform* p = transform_.Parent();
    Vec3 parentScale = p ? p->LossyScale() : Vec3(1.0f);
    transform_.SetPositionAndRotation(worldPosition, worldRotation);
    // Scale is divided per axis: world scale 2 under a parent of scale 4 gives local 0.5. The tiny
    // lower bound avoids dividing by zero.
    transform_.SetLocalScale(worldScale / glm::max(parentScale, Vec3(1e-12f)));
  } else {
    // The local values stay as they are, so the world pose now follows from the new parent and has
    // to be worked out again.
    transform_.MarkWorldDirty();
  }
  // Comes last, so that components activated or deactivated by the move find the new parent, scene
  // and pose in place.
  UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
}

void SceneObject::Attach(std::unique_ptr<Component> component, uint8_t hookMask, int executionOrder) {
  // The reference is taken before the pointer is moved into the list and stays valid, as the
  // component itself does not move. Owner, mask and order are set before the engine is told.
  Component& c = *component;
  c.owner_ = this;
  c.hookMask_ = hookMask;
  c.executionOrder_ = executionOrder;
  components_.push_back(std::move(component));
  engine_->OnComponentAttached(c);
}

// Defined here because scene.h only forward-declares SceneObject, and deleting the roots needs the
// complete type.
Scene::~Scene() { roots_.clear(); }

SceneObject* Scene::FindRoot(const std::string& name) const {
  for (const auto& root : roots_)
    if (root->Name() == name) return root.get();
  return nullptr;
}

}  // namespace crumble::host
