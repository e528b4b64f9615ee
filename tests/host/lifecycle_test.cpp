/*
 * Runs an Engine through creation, activation, frames, destruction and scene unloading, and checks
 * which component hooks fire and when. Recorder components append their tag and the hook's name to
 * one shared list, which the tests compare with an expected sequence. Calls such as AddComponent
 * and SetActive add entries at once, while Start, the updates and deferred destruction need
 * RunFrame, so where a test runs a frame or clears the list is part of what it checks. The later
 * tests need no recorder: they read phase timings from a render callback, or mark objects for
 * destruction and then free them by another route.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/ref.h"

namespace crumble::host {
namespace {

// Shared by every recorder in the process and not owned by an engine, so entries stay until
// something clears them.
std::vector<std::string> calls;

struct Recorder : Component {
  Recorder() = default;
  // Sets the tag before the engine runs a hook. A tag assigned after AddComponent returns comes
  // too late for Awake and OnEnable, which are then recorded as "r".
  explicit Recorder(std::string t) : tag(std::move(t)) {}
  std::string tag = "r";
  void Awake() override { calls.push_back(tag + ".Awake"); }
  void OnEnable() override { calls.push_back(tag + ".OnEnable"); }
  void Start() override { calls.push_back(tag + ".Start"); }
  void Update() override { calls.push_back(tag + ".Update"); }
  void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
  void OnDisable() override { calls.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(tag + ".OnDestroy"); }
};

// Lower values update first. Recorder declares no order of its own and is expected to fall between
// -10 and 10.
struct Early : Recorder {
  static constexpr int ExecutionOrder = -10;
};
struct Late : Recorder {
  static constexpr int ExecutionOrder = 10;
};

class LifecycleTest : public ::testing::Test {
 protected:
  // The engine is new for each test because googletest builds a new fixture, but the list is not,
  // so it must be emptied here.
  void SetUp() override { calls.clear(); }
  Engine engine;
};

TEST_F(LifecycleTest, HooksRunInTheirDocumentedOrder) {
  SceneObject* o = engine.CreateObject("o");
  o->AddComponent<Recorder>();
  // Both hooks have already run inside AddComponent, before any frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  engine.RunFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
  calls.clear();
  // Only marks the object. It still gets an Update and a LateUpdate in the next frame, and
  // OnDisable and OnDestroy follow at that frame's end.
  engine.Destroy(o);
  EXPECT_TRUE(calls.empty()) << "destruction waits for the end of the frame";
  engine.RunFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(LifecycleTest, ExecutionOrderDecidesUpdateOrderWhateverTheCreationOrder) {
  auto* late = engine.CreateObject("a")->AddComponent<Late>();
  late->tag = "late";
  auto* plain = engine.CreateObject("b")->AddComponent<Recorder>();
  plain->tag = "plain";
  auto* early = engine.CreateObject("c")->AddComponent<Early>();
  early->tag = "early";
  // This frame uses up the one-time Start calls, so the frame compared below holds only updates.
  engine.RunFrame();
  calls.clear();
  engine.RunFrame();
  // The two hooks are separate passes over the components: every Update comes before the first
  // LateUpdate, and each pass follows the execution order.
  EXPECT_EQ(calls, (std::vector<std::string>{"early.Update", "plain.Update", "late.Update", "early.LateUpdate",
                                             "plain.LateUpdate", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectsAwakeOnlyWhenFirstActivated) {
  SceneObject* parent = engine.CreateObject("parent");
  parent->SetActive(false);
  // The child's own active flag is never touched; it is inactive only through its parent.
  SceneObject* child = engine.CreateObject("child", parent);
  child->AddComponent<Recorder>();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child->ActiveInHierarchy());
  engine.RunFrame();
  EXPECT_TRUE(calls.empty());
  parent->SetActive(true);
  // Activating the parent reaches the child's component at once, without a frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  parent->SetActive(false);
  parent->SetActive(true);
  // Awake is not repeated on the second activation. Start is absent because no frame has run since
  // the first one.
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnEnable"}));
}

TEST_F(LifecycleTest, RefsReadAsAbsentOnceTheObjectIsDestroyed) {
  SceneObject* o = engine.CreateObject("o");
  auto* r = o->AddComponent<Recorder>();
  // The three references cover the object, a component on it and its transform, which must all
  // turn absent together.
  Ref<SceneObject> objectRef(o);
  Ref<Recorder> componentRef(r);
  Ref<Transform> transformRef(&o->GetTransform());
  engine.Destroy(o);
  EXPECT_TRUE(objectRef) << "still there until the frame ends";
  engine.RunFrame();
  // From here on only the references may be asked; the raw pointers o and r must not be followed
  // after the frame that destroyed the object.
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_FALSE(transformRef);
  EXPECT_EQ(componentRef.Get(), nullptr);
}

TEST_F(LifecycleTest, DestroyingParentAndChildInOneFrameDestroysEachOnce) {
  SceneObject* parent = engine.CreateObject("parent");
  SceneObject* child = engine.CreateObject("child", parent);
  child->AddComponent<Recorder>()->tag = "child";
  // The child is now due for destruction twice, by its own mark and as part of its parent's
  // subtree.
  engine.Destroy(child);
  engine.Destroy(parent);
  engine.RunFrame();
  int destroys = 0;
  // The comparison adds 1 for a match and 0 otherwise, so a second OnDestroy would give 2.
  for (auto& c : calls) destroys += c == "child.OnDestroy";
  EXPECT_EQ(destroys, 1);
  EXPECT_TRUE(engine.ActiveScene()->Roots().empty());
}

TEST_F(LifecycleTest, QueriesReturnActiveInstancesInCreationOrder) {
  auto* a = engine.CreateObject("a")->AddComponent<Recorder>();
  SceneObject* hidden = engine.CreateObject("hidden");
  hidden->SetActive(false);
  auto* h = hidden->AddComponent<Recorder>();
  auto* b = engine.CreateObject("b")->AddComponent<Early>();
  // The query also matches derived types: b is an Early and is returned as a Recorder. Passing
  // true, as below, adds h from the inactive object at its place in creation order.
  EXPECT_EQ(engine.FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, b}));
  EXPECT_EQ(engine.FindObjectsOfType<Recorder>(true), (std::vector<Recorder*>{a, h, b}));
  EXPECT_EQ(engine.FindObjectOfType<Early>(), b);
}

TEST_F(LifecycleTest, ComponentLookUpsWalkChildrenAndAncestors) {
  SceneObject* root = engine.CreateObject("root");
  SceneObject* mid = engine.CreateObject("mid", root);
  SceneObject* leaf = engine.CreateObject("leaf", mid);
  auto* onRoot = root->AddComponent<Early>();
  auto* onLeaf = leaf->AddComponent<Late>();
  // The search climbs two levels, past mid, which has no component of this type.
  EXPECT_EQ(leaf->GetComponentInParent<Early>(), onRoot);
  EXPECT_EQ(root->GetComponentInChildren<Late>(), onLeaf);
  mid->SetActive(false);
  // The leaf's own flag is still set, but an inactive ancestor is enough to hide it unless
  // inactive objects are asked for.
  EXPECT_EQ(root->GetComponentInChildren<Late>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Late>(true), onLeaf);
  // Counts the Early on root itself as well as the Late on leaf, so the starting object is part of
  // the search.
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPlacement) {
  SceneObject* a = engine.CreateObject("a");
  a->GetTransform().SetLocalPosition({1, 2, 3});
  // The quarter turn makes b's local position under a differ from its world position, so merely
  // subtracting the parent's position would not pass.
  a->GetTransform().SetLocalRotation(EulerDegrees({0, 90, 0}));
  SceneObject* b = engine.CreateObject("b");
  b->GetTransform().SetPosition({5, 0, 0});
  b->SetParent(a, true);
  Vec3 p = b->GetTransform().Position();
  EXPECT_NEAR(p.x, 5, 1e-4);
  EXPECT_NEAR(p.y, 0, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
  // Moves the parent by 1 along world x. The parent's rotation does not turn its own translation,
  // so the child goes from 5 to 6.
  a->GetTransform().SetLocalPosition({2, 2, 3});
  EXPECT_NEAR(b->GetTransform().Position().x, 6, 1e-4) << "a child follows its parent";
  // b is already a child of a, so this would close a cycle.
  EXPECT_THROW(a->SetParent(b), std::invalid_argument);
}

TEST_F(LifecycleTest, SurvivorsStayWhenScenesAreReplaced) {
  SceneObject* keeper = engine.CreateObject("keeper");
  keeper->AddComponent<Recorder>()->tag = "keeper";
  engine.DontDestroyOnLoad(keeper);
  engine.CreateObject("goner")->AddComponent<Recorder>()->tag = "goner";
  Ref<SceneObject> keeperRef(keeper);
  // Destroys the scene's objects within the call: "goner.OnDestroy" is expected below without
  // another frame.
  engine.UnloadAllScenes();
  EXPECT_TRUE(keeperRef);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "goner.OnDestroy"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "keeper.OnDestroy"), calls.end());
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
  struct Spawner : Component {
    bool spawned = false;
    void Update() override {
      // Limits the spawner to one object; otherwise the second frame would add more entries.
      if (spawned) return;
      spawned = true;
      GameObject().GetEngine().CreateObject("spawned")->AddComponent<Recorder>("new");
    }
  };
  engine.CreateObject("s")->AddComponent<Spawner>();
  engine.RunFrame();
  // The new component wakes inside the spawner's Update but joins neither the rest of that pass
  // nor the same frame's LateUpdate.
  EXPECT_EQ(calls, (std::vector<std::string>{"new.Awake", "new.OnEnable"}));
  engine.RunFrame();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"new.Awake", "new.OnEnable", "new.Start", "new.Update", "new.LateUpdate"}));
}

TEST(EnginePhaseTimingsTest, WhatIsDrawnDuringAFrameReadsTheLastCompleteFrame) {
  Engine engine;
  std::vector<std::string> seenWhileDrawing;
  auto lifetime = std::make_shared<int>(0);
  engine.OnRender.Subscribe(lifetime, [&] {
    // The callback runs once a frame, so clearing leaves only the names seen during the latest
    // one.
    seenWhileDrawing.clear();
    for (const auto& phase : engine.LastPhaseTimings()) seenWhileDrawing.push_back(phase.name);
  });
  engine.RunFrame();
  // The second frame is the one that matters: while the first is drawn, there is no complete frame
  // before it.
  engine.RunFrame();
  ASSERT_FALSE(seenWhileDrawing.empty());
  // Destruction comes after drawing, so a callback that runs during drawing can see it only in the
  // previous frame's list.
  EXPECT_EQ(seenWhileDrawing.back(), "destruction") << "every phase of the frame before, drawing included";
  EXPECT_NE(std::find(seenWhileDrawing.begin(), seenWhileDrawing.end(), "visibility and drawing"),
            seenWhileDrawing.end());
}

}  // namespace
}  // namespace crumble::host

namespace crumble::host {
namespace {

// Unloading the scenes (a scene load, the engine's end) takes objects and components already
// marked for destruction with them, and never reads them afterwards.
TEST(SceneUnloadTest, ObjectsMarkedForDestructionGoWithTheirScene) {
  Engine engine;
  SceneObject* doomed = engine.CreateObject("Doomed");
  SceneObject* kept = engine.CreateObject("Kept");
  engine.DontDestroyOnLoad(kept);
  Component* part = kept->AddComponent<Component>();
  engine.Destroy(doomed);
  // Marks only the component. Its holder is unmarked and goes with the scene, taking the marked
  // component along.
  engine.Destroy(engine.CreateObject("Holder")->AddComponent<Component>());
  // This component sits on the survivor, so unloading does not free it and its mark must last
  // until the next frame.
  engine.Destroy(part);
  engine.UnloadAllScenes();
  // Works through what is still marked; an entry left for an object freed by the unload would be
  // read here.
  engine.RunFrame();
  EXPECT_TRUE(kept->Components().empty()) << "the survivor's marked component is still destroyed";
}

}  // namespace
}  // namespace crumble::host

namespace crumble::host {
namespace {

/// Marks another object for destruction from its own OnDestroy, as a body taking its pieces does.
struct MarksOnDestroy : Component {
  // Must be set before the owner is destroyed, since OnDestroy passes it on unchecked.
  SceneObject* other = nullptr;
  void OnDestroy() override { Engine::Current().Destroy(other); }
};

// Objects freed at once never stay on the list of pending destruction (ASan reads the list).
TEST(PendingDestructionTest, FreedObjectsLeaveTheListWhateverMarkedThem) {
  Engine engine;
  // A child marked, then its parent destroyed at once.
  SceneObject* parent = engine.CreateObject("Parent");
  SceneObject* child = engine.CreateObject("Child", parent);
  engine.Destroy(child);
  // Puts a component on the list besides its object, so freeing the parent must remove entries of
  // both kinds.
  engine.Destroy(child->AddComponent<Component>());
  engine.DestroyImmediate(parent);
  engine.RunFrame();
  // During a scene unload, a hook marks an object of a later root of the same scene.
  SceneObject* first = engine.CreateObject("First");
  SceneObject* second = engine.CreateObject("Second");
  first->AddComponent<MarksOnDestroy>()->other = second;
  // Destroying first runs its hook, which marks second while the unload is under way; the same
  // unload then frees second.
  engine.UnloadAllScenes();
  engine.RunFrame();
  // There is no result to compare: the test passes if both frames get through the list without
  // touching freed memory.
  SUCCEED();
}

}  // namespace
}  // namespace crumble::host
