// The engine's own work: the current engine, the frame and its ordered hook lists, activation and
// destruction of components and objects, scenes, and the visibility pass (engine.h lists the
// steps of one frame).
//
// Index of this file:
//   1. The current engine     construction, shutdown (as a scene unload would), Current()
//   2. Start-up and frames    Startup, RunFrame, and the hook lists sorted by (execution order,
//                             creation order), whose slots are cleared at once and compacted later
//   3. Components             attaching, Awake/OnEnable/OnDisable, leaving the lists
//   4. Objects                CreateObject, Destroy (marked now, destroyed at the end of the frame),
//                             DestroyImmediate, DontDestroyOnLoad
//   5. Scenes                 CreateScene, AdoptScene, UnloadAllScenes
//   6. Renderers, cameras and visibility   registration and the visibility pass
#include "host/engine.h"

#include <algorithm>
#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <stdexcept>
#include <unordered_set>

#include "host/asset_store.h"
#include "host/camera.h"
#include "host/jobs.h"
#include "host/mesh_renderer.h"
#include "host/scene_manager.h"
#include "host/startup.h"

namespace crumble::host {

// --- The current engine ------------------------------------------------------------------------

namespace {
Engine* currentEngine = nullptr;

bool SlotLess(int order, uint64_t sequence, int otherOrder, uint64_t otherSequence) {
  return order != otherOrder ? order < otherOrder : sequence < otherSequence;
}

std::unique_ptr<AnalyticsSink> MakeSink(const std::filesystem::path& dataDir) {
  if (dataDir.empty()) return std::make_unique<NullSink>();
  return std::make_unique<JsonLinesSink>(dataDir / "analytics.jsonl");
}

/// Large blocks straight from the system and back to it when freed. The C library's allocator
/// otherwise raises its threshold for that after the first large block is freed, and from then
/// on serves large blocks from its heap: a voxel mesh's quad list that grows by reallocation
/// (every carved hole shows new sides) then leaves holes behind that smaller requests only partly
/// reuse, and a carved level held about a third more memory than its data. A mapped block also
/// costs nothing for the room a growing list keeps ahead of need until it is written. The
/// allocators of the phones' systems map large blocks of their own accord.
void KeepLargeBlocksMapped() {
#if defined(__GLIBC__)
  static const bool applied = [] {
    constexpr int LargeBlockBytes = 1 << 20;
    return mallopt(M_MMAP_THRESHOLD, LargeBlockBytes) == 1;
  }();
  (void)applied;
#endif
}

}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      preferences_(std::make_unique<Preferences>(options_.dataDir)),
      analytics_(std::make_unique<Analytics>(MakeSink(options_.dataDir))),
      survivors_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {
  KeepLargeBlocksMapped();
  previous_ = currentEngine;
  currentEngine = this;
  assets_ = std::make_unique<AssetStore>(*this, options_.contentRoot);
  scenes_ = std::make_unique<SceneManager>(*this);
  SetJobWorkerCount(options_.jobWorkers);
}

Engine::~Engine() {
  // Shut down as a scene unload would: every object gets its OnDisable and OnDestroy while the
  // services are still there.
  UnloadAllScenes();
  std::vector<SceneObject*> survivors;
  for (auto& root : survivors_->roots_) survivors.push_back(root.get());
  std::reverse(survivors_->roots_.begin(), survivors_->roots_.end());
  for (SceneObject* o : survivors) DestroyNow(o);
  routines_.Clear();
  scenes_.reset();
  assets_.reset();
  // Services go last, newest first.
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();
  services_.clear();
  currentEngine = previous_;
}

Engine& Engine::Current() {
  if (!currentEngine) throw std::logic_error("No engine exists: create a host::Engine before running game code");
  return *currentEngine;
}

bool Engine::HasCurrent() { return currentEngine != nullptr; }

void Engine::SetScreenSize(int width, int height) {
  options_.screenWidth = std::max(1, width);
  options_.screenHeight = std::max(1, height);
}

// --- Start-up and frames ----------------------------------------------------------------------

void Engine::Startup() {
  RunStartupHooks(StartupPhase::SubsystemRegistration);
  RunStartupHooks(StartupPhase::BeforeSceneLoad);
  scenes_->LoadSceneNow(0);
  RunStartupHooks(StartupPhase::AfterSceneLoad);
}

void Engine::RunFrame(float seconds) {
  using ClockType = std::chrono::steady_clock;
  phaseTimings_.clear();
  auto mark = ClockType::now();
  auto timePhase = [&](const char* name) {
    auto now = ClockType::now();
    phaseTimings_.push_back({name, std::chrono::duration<double, std::milli>(now - mark).count()});
    mark = now;
  };

  OnFrameBegin.Raise();
  // A scene built now starts in the next frame: building a level and running its components'
  // first hooks would not fit in one frame together.
  ReleaseHeldStarts();
  size_t queuedBeforeLoads = pendingStart_.size();
  scenes_->ProcessPendingLoads();
  HoldStartsFrom(queuedBeforeLoads);
  timePhase("scene loads");

  int steps = clock_.BeginFrame(seconds);
  routines_.BeginFrame(clock_.FrameCount());
  for (int i = 0; i < steps; ++i) {
    clock_.BeginFixedStep();
    CallPhase(fixedUpdateList_, &Component::FixedUpdate);
    OnPhysicsStep.Raise(clock_.FixedDeltaTime());
    clock_.EndFixedStep();
  }
  OnFixedStepsDone.Raise();
  timePhase("fixed steps");

  StartPendingComponents();
  CallPhase(updateList_, &Component::Update);
  timePhase("update");

  routines_.ResumeAfterUpdate(clock_.Time(), clock_.FrameCount());
  OnAnimate.Raise();
  timePhase("routines and animation");

  CallPhase(lateUpdateList_, &Component::LateUpdate);
  timePhase("late update");

  UpdateVisibility();
  OnRender.Raise();
  timePhase("visibility and drawing");

  routines_.ResumeEndOfFrame();
  timePhase("end of frame");

  FlushDestroyed();
  input_.EndFrame();
  OnFrameEnd.Raise();
  CompactLists();
  timePhase("destruction");
  lastPhaseTimings_.swap(phaseTimings_);
}

void Engine::CallPhase(std::vector<Slot>& list, void (Component::*hook)()) {
  // New components join the lists only when they start, so the list does not grow during a phase.
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].c;
    if (!c || !c->started_ || c->markedForDestroy_ || !c->IsActiveAndEnabled()) continue;
    (c->*hook)();
  }
}

void Engine::StartPendingComponents() {
  std::vector<Component*> waiting;
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->destroyed_) continue;
    if (!c->IsActiveAndEnabled() || c->markedForDestroy_) {
      waiting.push_back(c);
      continue;
    }
    c->queuedForStart_ = false;
    c->started_ = true;
    if (c->hookMask_ & HookFixedUpdate) InsertSlot(fixedUpdateList_, c);
    if (c->hookMask_ & HookUpdate) InsertSlot(updateList_, c);
    if (c->hookMask_ & HookLateUpdate) InsertSlot(lateUpdateList_, c);
    c->Start();
  }
  pendingStart_ = std::move(waiting);
}

void Engine::HoldStartsFrom(size_t first) {
  if (first >= pendingStart_.size()) return;
  heldStarts_.insert(heldStarts_.end(), pendingStart_.begin() + std::ptrdiff_t(first), pendingStart_.end());
  pendingStart_.resize(first);
}

void Engine::ReleaseHeldStarts() {
  if (heldStarts_.empty()) return;
  // They woke before anything that waits now: they start first, as they would have a frame ago.
  pendingStart_.insert(pendingStart_.begin(), heldStarts_.begin(), heldStarts_.end());
  heldStarts_.clear();
}

void Engine::InsertSlot(std::vector<Slot>& list, Component* c) {
  auto at =
      std::upper_bound(list.begin(), list.end(), Slot{c->executionOrder_, c->sequence_, c},
                       [](const Slot& a, const Slot& b) { return SlotLess(a.order, a.sequence, b.order, b.sequence); });
  list.insert(at, Slot{c->executionOrder_, c->sequence_, c});
}

void Engine::ClearSlot(std::vector<Slot>& list, Component* c) {
  auto at =
      std::lower_bound(list.begin(), list.end(), Slot{c->executionOrder_, c->sequence_, c},
                       [](const Slot& a, const Slot& b) { return SlotLess(a.order, a.sequence, b.order, b.sequence); });
  if (at != list.end() && at->sequence == c->sequence_) at->c = nullptr;
}

void Engine::CompactLists() {
  if (!listsNeedCompaction_) return;
  listsNeedCompaction_ = false;
  auto isEmpty = [](const Slot& s) { return s.c == nullptr; };
  for (auto* list : {&fixedUpdateList_, &updateList_, &lateUpdateList_}) std::erase_if(*list, isEmpty);
  for (auto& list : typeLists_) std::erase_if(list, isEmpty);
}

// --- Components ---------------------------------------------------------------------------------

void Engine::OnComponentAttached(Component& c) {
  c.sequence_ = nextSequence_++;
  c.typeList_ = TypeListOf(c);
  // Sorted by sequence, as the sequence only grows; the execution order stays out of these lists.
  typeLists_[size_t(c.typeList_)].push_back(Slot{0, c.sequence_, &c});
  if (!IsBuildingContent() && c.GameObject().ActiveInHierarchy()) ActivateComponent(c);
}

void Engine::ActivateComponent(Component& c) {
  if (c.destroyed_ || c.markedForDestroy_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    if (!c.GameObject().ActiveInHierarchy() || c.destroyed_) return;  // Awake deactivated it
  }
  if (c.enabled_ && !c.enabledHookCalled_) {
    c.enabledHookCalled_ = true;
    c.OnEnable();
  }
  if (!c.started_ && !c.queuedForStart_) {
    c.queuedForStart_ = true;
    pendingStart_.push_back(&c);
  }
}

void Engine::DeactivateComponent(Component& c) {
  if (c.enabledHookCalled_) {
    c.enabledHookCalled_ = false;
    c.OnDisable();
  }
  c.StopAllRoutines();
}

void Engine::AwakeHierarchy(SceneObject& root) {
  if (!root.ActiveInHierarchy()) return;
  for (size_t i = 0; i < root.components_.size(); ++i) ActivateComponent(*root.components_[i]);
  for (size_t i = 0; i < root.children_.size(); ++i) AwakeHierarchy(*root.children_[i]);
}

void Engine::RemoveFromLists(Component* c) {
  if (c->typeList_ >= 0) {
    std::vector<Slot>& ofType = typeLists_[size_t(c->typeList_)];
    auto bySequence = std::lower_bound(ofType.begin(), ofType.end(), c->sequence_,
                                       [](const Slot& s, uint64_t seq) { return s.sequence < seq; });
    if (bySequence != ofType.end() && bySequence->sequence == c->sequence_) bySequence->c = nullptr;
  }
  ClearSlot(fixedUpdateList_, c);
  ClearSlot(updateList_, c);
  ClearSlot(lateUpdateList_, c);
  // Only components still waiting for Start are in that list: skip the walk for all the others.
  if (c->queuedForStart_)
    for (auto* waiting : {&pendingStart_, &heldStarts_})
      std::replace(waiting->begin(), waiting->end(), c, static_cast<Component*>(nullptr));
  listsNeedCompaction_ = true;
}

int Engine::TypeListOf(const Component& c) {
  auto [at, added] = typeListOf_.try_emplace(std::type_index(typeid(c)), int(typeLists_.size()));
  if (added) typeLists_.emplace_back();
  return at->second;
}

void Engine::CollectOfType(std::type_index query, TypeTest isOfType, bool includeInactive, bool firstOnly,
                           std::vector<Component*>& found) const {
  std::vector<int8_t>& verdicts = typeVerdicts_[query];
  verdicts.resize(typeLists_.size(), -1);  // lists are only ever added
  auto wanted = [&](const Slot& s) {
    return s.c && !s.c->destroyed_ && (includeInactive || s.c->GameObject().ActiveInHierarchy());
  };
  const Slot* first = nullptr;
  int listsFound = 0;
  for (size_t list = 0; list < typeLists_.size(); ++list) {
    const std::vector<Slot>& ofType = typeLists_[list];
    if (verdicts[list] < 0) {
      // Every component of a list has the same concrete type: any one of them answers for all.
      auto any = std::find_if(ofType.begin(), ofType.end(), [](const Slot& s) { return s.c != nullptr; });
      if (any == ofType.end()) continue;
      verdicts[list] = isOfType(*any->c) ? 1 : 0;
    }
    if (verdicts[list] == 0) continue;
    if (firstOnly) {
      auto earliest = std::find_if(ofType.begin(), ofType.end(), wanted);
      if (earliest != ofType.end() && (!first || earliest->sequence < first->sequence)) first = &*earliest;
      continue;
    }
    size_t before = found.size();
    for (const Slot& s : ofType)
      if (wanted(s)) found.push_back(s.c);
    if (found.size() > before) ++listsFound;
  }
  if (first) found.push_back(first->c);
  // Several concrete types: their lists interleave in creation order.
  if (listsFound > 1)
    std::sort(found.begin(), found.end(),
              [](const Component* a, const Component* b) { return a->sequence_ < b->sequence_; });
}

// --- Objects ----------------------------------------------------------------------------------

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    raw->scene_ = parent->scene_;
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(object));
  } else {
    if (!activeScene_) CreateScene("Untitled");
    raw->scene_ = activeScene_;
    activeScene_->roots_.push_back(std::move(object));
  }
  return raw;
}

void Engine::Destroy(SceneObject* object) {
  if (!object || object->markedForDestroy_) return;
  object->markedForDestroy_ = true;
  objectsToDestroy_.push_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || component->markedForDestroy_) return;
  component->markedForDestroy_ = true;
  componentsToDestroy_.push_back(component);
}

void Engine::DestroyImmediate(SceneObject* object) {
  if (!object) return;
  std::erase(objectsToDestroy_, object);
  DestroyNow(object);
}

void Engine::FlushDestroyed() {
  // OnDestroy may destroy more; repeat until nothing is left. Only the top-most marked objects are
  // destroyed explicitly: their descendants go with them.
  while (!objectsToDestroy_.empty() || !componentsToDestroy_.empty()) {
    auto objects = std::exchange(objectsToDestroy_, {});
    auto components = std::exchange(componentsToDestroy_, {});
    std::vector<SceneObject*> topMost;
    for (SceneObject* o : objects) {
      bool ancestorMarked = o->parent_ && o->parent_->IsMarkedForDestroy();
      if (!ancestorMarked) topMost.push_back(o);
    }
    std::vector<Component*> loose;
    for (Component* c : components)
      if (!c->GameObject().IsMarkedForDestroy()) loose.push_back(c);
    for (Component* c : loose) DestroyComponentNow(c);
    for (SceneObject* o : topMost) DestroyNow(o);
  }
}

namespace {
template <class F>
void ForEachDepthFirst(SceneObject& o, F&& f) {
  f(o);
  for (size_t i = 0; i < o.Children().size(); ++i) ForEachDepthFirst(*o.Children()[i], f);
}
}  // namespace

void Engine::DestroyNow(SceneObject* object) {
  object->markedForDestroy_ = true;
  std::vector<Component*> all;
  ForEachDepthFirst(*object, [&](SceneObject& o) {
    o.markedForDestroy_ = true;
    o.destroyHooksRunning_ = true;
    for (auto& c : o.components_) all.push_back(c.get());
  });
  for (Component* c : all) DeactivateComponent(*c);
  for (Component* c : all) {
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
  }
  for (Component* c : all) RemoveFromLists(c);
  ForgetPendingDestruction(*object, all);

  // Release ownership: this deletes the object, its children and components.
  // The search starts at the back: recently made objects go first, and a scene's teardown lines
  // its roots up there, so that destroying n objects costs O(n).
  auto release = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.rbegin(), list.rend(), [&](const auto& p) { return p.get() == object; });
    if (it == list.rend()) return false;
    std::unique_ptr<SceneObject> doomed = std::move(*it);
    list.erase(std::next(it).base());
    doomed.reset();
    return true;
  };
  if (object->parent_)
    release(object->parent_->children_);
  else if (object->scene_)
    release(object->scene_->roots_);
}

void Engine::ForgetPendingDestruction(SceneObject& root, const std::vector<Component*>& components) {
  // Marks taken earlier (a descendant marked before its ancestor is destroyed at once) or by the
  // hooks that just ran (an OnDestroy marking a sibling in the same tree) would otherwise stay
  // listed after the objects are freed. Nothing is pending in the usual case, so this costs nothing.
  if (objectsToDestroy_.empty() && componentsToDestroy_.empty()) return;
  std::unordered_set<const SceneObject*> doomed;
  ForEachDepthFirst(root, [&](SceneObject& o) { doomed.insert(&o); });
  std::erase_if(objectsToDestroy_, [&](SceneObject* o) { return doomed.count(o) > 0; });
  std::unordered_set<const Component*> doomedComponents(components.begin(), components.end());
  std::erase_if(componentsToDestroy_, [&](Component* c) { return doomedComponents.count(c) > 0; });
}

void Engine::DestroyComponentNow(Component* c) {
  SceneObject& owner = c->GameObject();
  DeactivateComponent(*c);
  c->destroyed_ = true;
  if (c->awoken_) c->OnDestroy();
  RemoveFromLists(c);
  auto it =
      std::find_if(owner.components_.begin(), owner.components_.end(), [&](const auto& p) { return p.get() == c; });
  if (it != owner.components_.end()) owner.components_.erase(it);
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  SceneObject* root = object;
  while (root->parent_) root = root->parent_;
  Scene* from = root->scene_;
  if (from == survivors_.get()) return;
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [&](const auto& p) { return p.get() == root; });
  if (it == from->roots_.end()) return;
  survivors_->roots_.push_back(std::move(*it));
  from->roots_.erase(it);
  root->SetSceneRecursive(survivors_.get());
}

// --- Scenes -------------------------------------------------------------------------------------

void Engine::SetActiveScene(Scene* scene) {
  if (scene) activeScene_ = scene;
}

Scene* Engine::CreateScene(std::string name, int buildIndex) {
  auto scene = std::make_unique<Scene>(std::move(name), buildIndex);
  return AdoptScene(std::move(scene));
}

Scene* Engine::AdoptScene(std::unique_ptr<Scene> scene) {
  Scene* raw = scene.get();
  scenes_list_.push_back(std::move(scene));
  if (!activeScene_) activeScene_ = raw;
  return raw;
}

void Engine::UnloadAllScenes() {
  auto scenes = std::exchange(scenes_list_, {});
  activeScene_ = nullptr;
  // What was marked for destruction in those scenes goes with them: forget it while it still
  // exists (asking its scene afterwards would read freed objects).
  auto inUnloaded = [&](const SceneObject& o) {
    for (auto& scene : scenes)
      if (o.scene_ == scene.get()) return true;
    return false;
  };
  std::erase_if(objectsToDestroy_, [&](SceneObject* o) { return inUnloaded(*o); });
  std::erase_if(componentsToDestroy_, [&](Component* c) { return inUnloaded(c->GameObject()); });
  for (auto& scene : scenes) {
    scene->loaded_ = false;
    std::vector<SceneObject*> roots;
    for (auto& root : scene->roots_) roots.push_back(root.get());
    // Destroyed in scene order, each found at the back of the reversed list.
    std::reverse(scene->roots_.begin(), scene->roots_.end());
    for (SceneObject* root : roots) DestroyNow(root);
  }
  scenes.clear();
  assets_->ReleaseUnused();
}

// --- Renderers, cameras and visibility ---------------------------------------------------------

void Engine::RegisterRenderer(MeshRenderer* r) {
  if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end()) renderers_.push_back(r);
}
void Engine::UnregisterRenderer(MeshRenderer* r) { std::erase(renderers_, r); }
void Engine::RegisterCamera(Camera* c) {
  if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void Engine::UnregisterCamera(Camera* c) { std::erase(cameras_, c); }

void Engine::UpdateVisibility() {
  std::vector<ViewPlanes> views;
  for (Camera* camera : cameras_)
    if (camera->IsActiveAndEnabled()) views.push_back(camera->GetViewPlanes());
  // Notifications may enable or disable renderers: walk a copy.
  auto renderers = renderers_;
  for (MeshRenderer* r : renderers) {
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end()) continue;
    bool visible = false;
    if (r->IsActiveAndEnabled() && r->HasSomethingToDraw()) {
      Aabb bounds = r->WorldBounds();
      for (const ViewPlanes& planes : views)
        if (planes.Intersects(bounds)) {
          visible = true;
          break;
        }
    }
    r->SetVisible(visible);
  }
}

}  // namespace crumble::host
