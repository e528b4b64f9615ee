/*
 * Couples the colliders of scene objects to the physics world in both directions. Transform
 * changes queue their object in moved_, and the queue is applied before each step and before the
 * queries that follow moves. After a step, poses go back to the transforms and new trigger
 * contacts go to the components. While physics writes a transform, writing_ names its object so
 * that the write is not queued as a move. Interpolated bodies are written separately, once the
 * frame's fixed steps are done.
 */
#include "host/physics/physics_scene.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "host/asset_store.h"
#include "host/engine.h"
#include "host/physics/box_set.h"
#include "host/physics/collider.h"
#include "host/physics/rigid_body.h"
#include "host/ref.h"
#include "host/scene_object.h"

namespace crumble::host {

PhysicsScene::PhysicsScene() : engine_(Engine::Current()) {
  std::filesystem::path file = engine_.Assets().Root() / "physics.json";
  // With an empty root the joined path would be relative and could pick up a physics.json in the
  // working directory.
  if (!engine_.Assets().Root().empty() && std::filesystem::exists(file))
    world_.SetLayers(LayerMatrix::Load(file, "physics.json"));
  Lifetime life = lifetime_;
  engine_.OnPhysicsStep.Subscribe(life, [this](float seconds) { Step(seconds); });
  // Interpolated bodies take their drawn pose once the frame's fixed steps are done, so that Update
  // already sees where they are drawn this frame.
  engine_.OnFixedStepsDone.Subscribe(life, [this] {
    const Clock& clock = engine_.GetClock();
    float step = clock.FixedDeltaTime();
    // The time since the last fixed step, as a share of a step: with a step of 0.02, Time 1.05 and
    // FixedTime 1.04 give 0.5. A step of zero draws the last pose instead of dividing by zero.
    Interpolate(step > 0.0f ? (clock.Time() - clock.FixedTime()) / step : 1.0f);
  });
}

PhysicsScene::~PhysicsScene() {
  // Colliders normally leave before the engine's services go; any still here leave now.
  for (PhysicsObject* o : world_.SimulatedObjects()) static_cast<Collider*>(o->UserData())->scene_ = nullptr;
}

PhysicsScene& PhysicsScene::Of(Engine& engine) { return engine.Service<PhysicsScene>(); }

PhysicsScene* PhysicsScene::Find(Engine& engine) { return engine.FindService<PhysicsScene>(); }

// --- Colliders -------------------------------------------------------------------------------

void PhysicsScene::Enter(Collider& collider) {
  if (collider.scene_ == this) return;
  collider.scene_ = this;
  collider.Configure();
  world_.Add(collider.object_);
  // Makes the next Interpolate write the pose even if the body is already asleep.
  collider.restDrawn_ = false;
  collider.GetTransform().SetChangeListener(this);
}

void PhysicsScene::Leave(Collider& collider) {
  if (collider.scene_ != this) return;
  world_.Remove(collider.object_);
  collider.scene_ = nullptr;
  // Both this list and moved_ hold plain pointers, so what leaves must be taken out before it can
  // be destroyed.
  std::erase(placedByBody_, &collider);
  SceneObject& object = collider.GameObject();
  // This collider's scene_ is already null, so only its siblings can match here.
  for (Collider* other : object.GetComponents<Collider>())
    if (other->scene_ == this) return;  // the object still has colliders to follow
  // The listener belongs to the transform, not to one collider; it is cleared only by the last to
  // leave, and only if it is still this scene.
  if (object.GetTransform().ChangeListener() == this) object.GetTransform().SetChangeListener(nullptr);
  std::erase(moved_, &object);
}

void PhysicsScene::PlacedByBody(Collider& collider) {
  if (std::find(placedByBody_.begin(), placedByBody_.end(), &collider) == placedByBody_.end())
    placedByBody_.push_back(&collider);
}

void PhysicsScene::OnObjectChanged(SceneObject& object) {
  if (&object == writing_) return;
  // Repeats are allowed here, which keeps the call cheap; FollowMovedObjects drops them.
  moved_.push_back(&object);
}

void PhysicsScene::FollowMovedObjects() {
  if (moved_.empty()) return;
  // Taking the list first lets changes reported during the loop below collect in moved_ for the
  // next call, without disturbing the iteration.
  std::vector<SceneObject*> moved = std::move(moved_);
  moved_.clear();
  // Once each, in the order they moved: the order reaches Bullet (its broadphase tree, then the
  // order of pairs and contacts), so an order by address would make a seeded run depend on where
  // the heap put the objects.
  std::unordered_set<SceneObject*> seen;
  seen.reserve(moved.size());
  // Insertion fails for an object seen before, so moves of A, B, A leave A, B.
  std::erase_if(moved, [&](SceneObject* object) { return !seen.insert(object).second; });
  for (SceneObject* object : moved)
    for (Collider* c : object->GetComponents<Collider>())
      if (c->scene_ == this) c->FollowObject();
}

// --- Frame -----------------------------------------------------------------------------------

void PhysicsScene::Step(float seconds) {
  // Must come before the step, so that it simulates from the current transforms. Contacts go last,
  // so that handlers see the poses already written back.
  FollowMovedObjects();
  world_.Step(seconds);
  WriteBackPoses();
  SendTriggerContacts();
}

namespace {

// Writes a pose into a collider's transform without the write counting as a move.
void WriteTransform(Collider& c, Vec3 position, Quat rotation, SceneObject*& writing, uint64_t& followedVersion) {
  // Only this object's notification is ignored; a change reported for another object during the
  // write is still queued.
  writing = &c.GameObject();
  c.GetTransform().SetPositionAndRotation(position, rotation);
  writing = nullptr;
  // Read after the write, so that the recorded version includes it.
  followedVersion = c.GetTransform().Version();
}

}  // namespace

void PhysicsScene::WriteBackPoses() {
  for (PhysicsObject* o : world_.SimulatedObjects()) {
    if (o->Interpolates() || !o->MovedInLastStep()) continue;
    auto* c = static_cast<Collider*>(o->UserData());
    WriteTransform(*c, o->Position(), o->Rotation(), writing_, c->followedVersion_);
  }
  // Covers placed bodies that the loop above passes over, such as fixed ones. The list is emptied
  // before the writes, so each placement is handled by one step.
  for (Collider* c : std::exchange(placedByBody_, {}))
    if (c->scene_ == this)
      WriteTransform(*c, c->object_.Position(), c->object_.Rotation(), writing_, c->followedVersion_);
}

void PhysicsScene::Interpolate(float alpha) {
  for (PhysicsObject* o : world_.SimulatedObjects()) {
    if (!o->Interpolates()) continue;
    auto* c = static_cast<Collider*>(o->UserData());
    bool sleeping = o->IsSleeping();
    if (sleeping && c->restDrawn_) continue;  // a sleeping body's pose does not change
    Vec3 position;
    Quat rotation;
    o->InterpolatedPose(alpha, position, rotation);
    WriteTransform(*c, position, rotation, writing_, c->followedVersion_);
    // Set only after a write: a body that falls asleep is drawn once more and then skipped, and
    // the first write after it wakes clears the flag.
    c->restDrawn_ = sleeping;
  }
}

void PhysicsScene::SendTriggerContacts() {
  const auto& begun = world_.BegunTriggerContacts();
  if (begun.empty()) return;
  // Handlers may enable, disable or destroy colliders: work on weak copies.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> contacts;
  // The copies are complete before any handler runs, because removing an object from the world
  // also erases its entries from the list being read here.
  contacts.reserve(begun.size());
  for (const TriggerContact& t : begun)
    contacts.emplace_back(static_cast<Collider*>(t.trigger->UserData()), static_cast<Collider*>(t.other->UserData()));
  // Tells every component of the receiver's object, not just the collider. The component list is
  // copied too, as a handler may change it.
  auto tell = [](Collider& receiver, Collider& other) {
    std::vector<Ref<Component>> components;
    for (const auto& c : receiver.GameObject().Components()) components.emplace_back(c.get());
    for (const Ref<Component>& c : components)
      if (Component* component = c.Get(); component && !component->IsDestroyed()) component->OnTriggerEnter(other);
  };
  for (auto& [a, b] : contacts) {
    if (!a || !b) continue;
    tell(*a, *b);
    // Checked again because the handlers just called may have destroyed either collider.
    if (!a || !b) continue;
    tell(*b, *a);
  }
}

// --- Queries ---------------------------------------------------------------------------------

namespace {
// The cast is unchecked: every object in this world must carry its Collider as user data.
Collider* ColliderOf(const QueryHit& hit) { return static_cast<Collider*>(hit.object->UserData()); }
}  // namespace

int PhysicsScene::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& results) {
  FollowMovedObjects();
  world_.OverlapSphere(center, radius, mask, scratch_);
  results.clear();
  // A box set gives one hit per touched box, so the same collider can appear several times.
  for (const QueryHit& hit : scratch_) results.push_back(ColliderOf(hit));
  return int(results.size());
}

int PhysicsScene::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::span<Collider*> results) {
  FollowMovedObjects();
  // The caller's buffer sets the limit: with room for 3 and 5 hits, the world stores 3 and drops
  // the rest. Entries past the returned count are left as they were.
  scratch_.resize(results.size());
  int n = world_.OverlapSphere(center, radius, mask, std::span(scratch_));
  for (int i = 0; i < n; ++i) results[size_t(i)] = ColliderOf(scratch_[size_t(i)]);
  return n;
}

int PhysicsScene::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                             std::span<Collider*> results) {
  FollowMovedObjects();
  scratch_.resize(results.size());
  int n = world_.OverlapBox(center, halfExtents, rotation, mask, std::span(scratch_));
  for (int i = 0; i < n; ++i) results[size_t(i)] = ColliderOf(scratch_[size_t(i)]);
  return n;
}

int PhysicsScene::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<ColliderHit>& results) {
  FollowMovedObjects();
  return OverlapSphereAsFollowed(center, radius, mask, results);
}

int PhysicsScene::OverlapSphereAsFollowed(Vec3 center, float radius, LayerMask mask,
                                          std::vector<ColliderHit>& results) const {
  world_.OverlapSphere(center, radius, mask, scratch_);
  results.clear();
  for (const QueryHit& hit : scratch_) {
    ColliderHit out{ColliderOf(hit), hit.box, hit.object->WorldBounds()};
    // The object's own bounds span the whole set, so a hit on one box reports that box's bounds
    // instead. A single shape has box -1 and keeps the object's bounds.
    if (const BoxSet* boxes = hit.object->Boxes(); boxes && hit.box >= 0)
      out.bounds = Aabb{boxes->CenterOf(hit.box), boxes->HalfExtents()};
    results.push_back(out);
  }
  return int(results.size());
}

}  // namespace crumble::host
