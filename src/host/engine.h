// The engine: owns the scenes and their objects, calls the components' hooks, runs the frame and
// the start-up phases, and holds the per-run services (clock, routines, input, random numbers,
// preferences, analytics, content). One engine is current at a time; game code reaches it through
// the free functions of the host headers (GameTime(), Rng(), FindObjectOfType<T>(), ...).
//
// One frame (RunFrame):
//   1. scene loads that finished parsing are built (their objects awake; their components start
//      in the next frame, so that a level's build and its first hooks share no frame); the
//      window's input was fed before the call
//   2. fixed steps: FixedUpdate in execution order, then the physics step (OnPhysicsStep)
//   3. Start for components new since the last frame, then Update in execution order
//   4. routines waiting for the next frame, for game time or for a condition; then OnAnimate
//      (tweens, timelines, animators)
//   5. LateUpdate in execution order
//   6. visibility of every renderer against every camera, then OnRender (drawing)
//   7. routines waiting for the end of the frame
//   8. objects and components marked for destruction are destroyed
//
// Main thread only. The objects, components and scenes it hands out stay valid until they are
// destroyed (at the end of the frame that asked, or when their scene unloads); services live as
// long as the engine.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/analytics.h"
#include "host/clock.h"
#include "host/component.h"
#include "host/event.h"
#include "host/input.h"
#include "host/preferences.h"
#include "host/random.h"
#include "host/routine_scheduler.h"
#include "host/scene.h"
#include "host/scene_object.h"

namespace crumble::host {

class AssetStore;
class SceneManager;
class MeshRenderer;
class Camera;

struct EngineOptions {
  /// Folder of the authored content (scenes, templates, assets).
  std::filesystem::path contentRoot;
  /// Folder for preferences and analytics; empty: preferences in memory only, analytics dropped.
  std::filesystem::path dataDir;
  uint64_t seed = 1;
  /// Screen size in pixels (the window's drawable size once there is a window).
  int screenWidth = 540;
  int screenHeight = 960;
  /// Worker threads for parallel jobs: 0 for the default (one per hardware thread but the main
  /// thread's, at most 4); tests set it to show that results do not depend on it. The workers are
  /// shared by the process: the newest engine's choice holds. [Limit: 0..64]
  int jobWorkers = 0;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine of this run. [Limit: exactly one engine exists while game code runs]
  static Engine& Current();
  static bool HasCurrent();

  // --- Services -------------------------------------------------------------------------------
  Clock& GetClock() { return clock_; }
  RoutineScheduler& Routines() { return routines_; }
  Input& GetInput() { return input_; }
  Random& GetRandom() { return random_; }
  Preferences& GetPreferences() { return *preferences_; }
  Analytics& GetAnalytics() { return *analytics_; }
  AssetStore& Assets() { return *assets_; }
  SceneManager& Scenes() { return *scenes_; }
  const EngineOptions& Options() const { return options_; }
  int ScreenWidth() const { return options_.screenWidth; }
  int ScreenHeight() const { return options_.screenHeight; }
  void SetScreenSize(int width, int height);

  /// A per-engine service of any type, made on first use and destroyed with the engine, after
  /// every scene object (so components may still reach it from their OnDisable and OnDestroy).
  template <class T>
  T& Service() {
    auto it = services_.find(std::type_index(typeid(T)));
    if (it == services_.end()) {
      auto holder = std::make_shared<T>();
      T& ref = *holder;
      services_[std::type_index(typeid(T))] = holder;
      serviceOrder_.push_back(holder);
      return ref;
    }
    return *static_cast<T*>(it->second.get());
  }
  template <class T>
  T* FindService() {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // --- Frame hooks for host subsystems -----------------------------------------------------------
  Event<> OnFrameBegin;        // before anything of a frame (the window pumps events here)
  Event<float> OnPhysicsStep;  // once per fixed step, after FixedUpdate (argument: step seconds)
  Event<> OnFixedStepsDone;    // after the frame's fixed steps (none or more), before Start/Update
  Event<> OnAnimate;           // after routines resumed, before LateUpdate
  Event<> OnRender;            // after visibility, to draw
  Event<> OnFrameEnd;          // after destruction

  // --- Start-up and frames ------------------------------------------------------------------------
  /// Runs the start-up phases: subsystem registration hooks, before-first-scene hooks, the first
  /// scene of the build list (index 0) and the after-first-scene hooks.
  void Startup();
  /// Runs one frame that lasted `seconds` (headless runs pass exactly 1/60).
  void RunFrame(float seconds = Clock::HeadlessFrameDuration);

  // --- Objects --------------------------------------------------------------------------------
  /// Creates an active object at the root of the active scene, or under `parent`.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  /// Marks an object (with its children and components) for destruction at the end of the frame.
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  /// Destroys now. Not for use while the object's own hooks are running.
  void DestroyImmediate(SceneObject* object);
  /// Moves a root object (or the root of its hierarchy) into the scene that survives scene loads.
  void DontDestroyOnLoad(SceneObject* object);

  // --- Scenes -----------------------------------------------------------------------------------
  Scene* ActiveScene() const { return activeScene_; }
  void SetActiveScene(Scene* scene);
  Scene& SurvivorsScene() { return *survivors_; }
  const std::vector<std::unique_ptr<Scene>>& LoadedScenes() const { return scenes_list_; }
  /// Creates an empty scene and makes it active if there is none.
  Scene* CreateScene(std::string name, int buildIndex = -1);
  /// Destroys every scene except the survivors' (single-mode loading); returns nothing.
  void UnloadAllScenes();
  /// Takes ownership of a scene built elsewhere (the scene manager builds them).
  Scene* AdoptScene(std::unique_ptr<Scene> scene);

  // --- Queries -----------------------------------------------------------------------------------
  /// Every live component of type T (or of a type derived from it) in creation order (destroyed
  /// ones are skipped). Only the components whose concrete type is T or derives from it are
  /// visited: the engine keeps a list per concrete type.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<Component*> candidates;
    CollectOfType(typeid(T), &IsOfType<T>, includeInactive, false, candidates);
    std::vector<T*> found;
    found.reserve(candidates.size());
    for (Component* c : candidates) found.push_back(dynamic_cast<T*>(c));
    return found;
  }
  /// The first live component of type T in creation order, or null.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    std::vector<Component*> candidates;
    CollectOfType(typeid(T), &IsOfType<T>, includeInactive, true, candidates);
    return candidates.empty() ? nullptr : dynamic_cast<T*>(candidates.front());
  }

  // --- Renderers and cameras (for visibility and drawing) ---------------------------------------
  void RegisterRenderer(MeshRenderer* r);
  void UnregisterRenderer(MeshRenderer* r);
  void RegisterCamera(Camera* c);
  void UnregisterCamera(Camera* c);
  const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
  const std::vector<Camera*>& Cameras() const { return cameras_; }
  /// Tests every renderer against every active camera and sends visibility notifications.
  void UpdateVisibility();

  // --- Used by SceneObject and Component -----------------------------------------------------
  void OnComponentAttached(Component& c);
  /// While content is being built, components wait for the builder to awake them all at once.
  bool IsBuildingContent() const { return buildDepth_ > 0; }
  void BeginContentBuild() { ++buildDepth_; }
  void EndContentBuild() { --buildDepth_; }
  /// Awake and OnEnable for every component of the hierarchy that is active and not awake yet.
  void AwakeHierarchy(SceneObject& root);
  void ActivateComponent(Component& c);
  void DeactivateComponent(Component& c);

  /// Frame phase names and their durations in milliseconds in the last complete frame (for the
  /// developer overlay, which is drawn during a frame whose drawing is not measured yet).
  struct PhaseTiming {
    const char* name;
    double milliseconds;
  };
  const std::vector<PhaseTiming>& LastPhaseTimings() const { return lastPhaseTimings_; }

 private:
  /// A component in an ordered list; the key stays when the component goes (c becomes null), so
  /// the lists stay sorted and searchable.
  struct Slot {
    int order;
    uint64_t sequence;
    Component* c;
  };

  /// Whether a component's concrete type is T or derives from it.
  using TypeTest = bool (*)(Component&);
  template <class T>
  static bool IsOfType(Component& c) {
    return dynamic_cast<T*>(&c) != nullptr;
  }
  /// The live components whose concrete type passes `isOfType` (asked once per concrete type and
  /// remembered under `query`), in creation order; with `firstOnly` just the earliest of them.
  void CollectOfType(std::type_index query, TypeTest isOfType, bool includeInactive, bool firstOnly,
                     std::vector<Component*>& found) const;
  /// The list of components of c's concrete type, made when the first of the type attaches.
  int TypeListOf(const Component& c);

  void StartPendingComponents();
  /// Components queued for Start from `first` on (those of the scene just built) wait a frame.
  void HoldStartsFrom(size_t first);
  void ReleaseHeldStarts();
  void CallPhase(std::vector<Slot>& list, void (Component::*hook)());
  void FlushDestroyed();
  void DestroyNow(SceneObject* object);
  /// Takes `root`'s tree and `components` (about to be freed) off the lists of pending destruction.
  void ForgetPendingDestruction(SceneObject& root, const std::vector<Component*>& components);
  void DestroyComponentNow(Component* c);
  void RemoveFromLists(Component* c);
  static void InsertSlot(std::vector<Slot>& list, Component* c);
  static void ClearSlot(std::vector<Slot>& list, Component* c);
  void CompactLists();

  EngineOptions options_;
  Engine* previous_ = nullptr;
  Clock clock_;
  RoutineScheduler routines_;
  Input input_;
  Random random_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<SceneManager> scenes_;
  std::map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<void>> serviceOrder_;

  std::vector<std::unique_ptr<Scene>> scenes_list_;
  std::unique_ptr<Scene> survivors_;
  Scene* activeScene_ = nullptr;

  uint64_t nextSequence_ = 1;
  // The components of each concrete type, each list in creation order; a type keeps its list
  // (and its index) for the engine's life, so the verdicts below stay valid.
  std::vector<std::vector<Slot>> typeLists_;
  std::unordered_map<std::type_index, int> typeListOf_;
  // Per queried type: whether each list's type is the queried type or derives from it (1 or 0),
  // -1 while no component of that list was there to ask. Filled in by the queries.
  mutable std::unordered_map<std::type_index, std::vector<int8_t>> typeVerdicts_;
  std::vector<Component*> pendingStart_;  // awake, not started
  std::vector<Component*> heldStarts_;    // awake in a scene built this frame: start in the next
  std::vector<Slot> fixedUpdateList_;     // (execution order, creation order)
  std::vector<Slot> updateList_;
  std::vector<Slot> lateUpdateList_;
  bool listsNeedCompaction_ = false;
  std::vector<SceneObject*> objectsToDestroy_;
  std::vector<Component*> componentsToDestroy_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<PhaseTiming> phaseTimings_;      // of the frame being run
  std::vector<PhaseTiming> lastPhaseTimings_;  // of the last complete frame
  int buildDepth_ = 0;
};

// --- Shorthands for game code -------------------------------------------------------------------

inline SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr) {
  return Engine::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(SceneObject* object) { Engine::Current().Destroy(object); }
inline void Destroy(Component* component) { Engine::Current().Destroy(component); }
inline void DontDestroyOnLoad(SceneObject* object) { Engine::Current().DontDestroyOnLoad(object); }
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Engine::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace crumble::host
