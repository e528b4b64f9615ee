// One Bullet dynamics world: objects, the fixed step, trigger contacts and overlap queries.
//
// How it stays cheap with thousands of voxel boxes:
//   - fixed objects (colliders without a body, kinematic bodies) are registered in the broadphase
//     only, not in Bullet's object arrays, so no per-step pass walks them; they are never paired
//     with each other (static pairs need no narrowphase), and their bounds are updated only when
//     they are placed;
//   - the pair cache tracks each object's pairs, so removing an object costs its own pairs, not a
//     walk over every pair of the world;
//   - simulated objects get bounds padded to their size rather than Bullet's fixed 0.02 m, and
//     continuous collision detection only when a step moves them more than half their size;
//   - sleeping that works: a body rests 1 s (not Bullet's 2 s) before it sleeps, contacts are
//     solved in a shuffled order and penetrations from 1 mm on are resolved by split impulses, so
//     that settled voxel pieces neither spin on nor jitter and keep their neighbours awake;
//   - queries and triggers use a grid of compact entries (object_grid.h) and test the exact
//     shapes, with no narrowphase set-up.
// Placing, adding or removing a fixed object wakes the simulated objects around it, so that what
// rested on a removed voxel box falls (a trigger holds nothing up: its moves wake nothing).
//
// Simulated objects start moving at most ActivationsPerStep() per step, in the order they were
// added: an attack that knocks thousands of packed voxels loose at once would otherwise give the
// solver every one of their contacts in one step (some 40,000 pairs for 3,500 pieces, over 100 ms).
// Until its turn a waiting object stands still as a fixed object (what moves rests on it), is
// found by queries and triggers, and keeps the velocities and forces given to it meanwhile.
//
// A simulated object that moved slower than RestSpeed for RestSteps() steps in a row (by its
// velocity and by what each step moved it), held up by a contact no steeper than SupportSlope and
// sunk no deeper than PenetrationAtRest into anything, comes to rest on its own (in a big moment, when objects wait for
// their turn, a start from standing still, slower than RestSpeed and with no force given, counts as one of those
// steps: the pieces that stay where they were in a packed heap rest after their first step): it is held still as a
// fixed object,
// reads as sleeping, and no longer joins the Bullet island of what it touches. Bullet sleeps a body only once its whole
// island has been still for SleepDelay(); a heap of 3,500 packed pieces is one island, and each of its steps solves
// some 90,000 contact points, hundreds of milliseconds on a desktop. An object at rest wakes when it is given a
// velocity or a force, when it is placed, when an object around it is added, placed or removed, and when a body near it
// has gone WakeDistance since it last woke its neighbours (so that what rested on a body falls with it, and a body that
// hits a heap stirs it).
//
// The islands of touching objects are solved by an IslandSolver (island_solver.h): an island of objects
// that started in a big moment, in this or the last step, with fewer iterations than the others.
//
// Trigger contacts: after each step every trigger is tested against the objects its bounds
// touch; a pair counts when its layers collide, both objects detect collisions, they do not move
// with the same body, and at least one of them has a body.
//
// Main thread only; the world does not own its objects (an object leaves its world when it is
// destroyed), and the lists it returns are views that change with the next Add, Remove or Step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/math.h"
#include "host/physics/layer_matrix.h"
#include "host/physics/object_grid.h"
#include "host/physics/physics_object.h"

class btDiscreteDynamicsWorld;

namespace crumble::host {

struct TriggerContact {
  PhysicsObject* trigger;
  PhysicsObject* other;
};

/// One shape a query found: an object, and for a box set (box_set.h) the box; -1 otherwise.
struct QueryHit {
  PhysicsObject* object;
  int box = -1;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(LayerMatrix layers = LayerMatrix());
  /// Objects still in the world leave it.
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  const LayerMatrix& Layers() const { return layers_; }
  /// Replaces the matrix; objects in the world re-enter under it.
  void SetLayers(const LayerMatrix& layers);
  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);
  /// How long a simulated body must stay nearly still before it sleeps. [Units: s] [Limit: > 0]
  float SleepDelay() const { return sleepDelay_; }
  void SetSleepDelay(float seconds) { sleepDelay_ = seconds; }
  /// How many added simulated objects start moving per step. [Limit: >= 1]
  int ActivationsPerStep() const { return activationsPerStep_; }
  void SetActivationsPerStep(int count) { activationsPerStep_ = std::max(1, count); }
  /// How many steps in a row a simulated object must move slower than RestSpeed before it rests
  /// on its own (in a big moment a start from standing still counts as one; an object is always
  /// stepped once); 0 leaves resting to Bullet's sleeping alone. [Limit: >= 0]
  int RestSteps() const { return restSteps_; }
  void SetRestSteps(int steps) { restSteps_ = std::max(0, steps); }
  /// For how many steps from its start an object started in a big moment is fresh: an island made
  /// only of fresh objects is solved with fewer iterations (island_solver.h).
  static constexpr int FreshSteps = 2;
  /// The speed below which an object counts as still: its centre's, plus its spin times its
  /// half diagonal. [Units: m/s]
  static constexpr float RestSpeed = 0.1f;
  /// How far a moving body goes (its centre, plus its turn times its half diagonal) before it wakes
  /// the objects at rest around it. [Units: m]
  static constexpr float WakeDistance = 0.01f;
  /// How deep an object may be sunk into another and still come to rest (deeper ones are still
  /// being pushed out). [Units: m]
  static constexpr float PenetrationAtRest = 0.002f;
  /// How much of a contact's normal must point up (against gravity) for it to hold a body up:
  /// the cosine of the steepest slope a body rests on. [Limit: 0..1]
  static constexpr float SupportSlope = 0.5f;

  // --- Objects -------------------------------------------------------------------------------
  /// Enters an object at its current pose. An object in another world leaves that one first.
  void Add(PhysicsObject& object);
  /// Takes an object out; nothing happens when it is not in this world.
  void Remove(PhysicsObject& object);
  /// Re-reads an object's bounds after it was placed (PhysicsObject::SetPose calls it).
  void UpdateBounds(PhysicsObject& object);
  /// A box set gained or lost a box (PhysicsObject::AddBox and RemoveBox call them): the set's
  /// bounds grow to take it in, and simulated bodies around the box wake up.
  void BoxAdded(PhysicsObject& set, int box);
  void BoxRemoved(PhysicsObject& set, const Aabb& boxBounds);
  /// Boxes centred on `centers` left a box set together (PhysicsObject::RemoveBoxes): wakes the same
  /// bodies as a BoxRemoved for each box would, with one look at the grid per cluster of nearby
  /// boxes instead of one per box (an attack removes thousands of them in one call).
  void BoxesRemoved(PhysicsObject& set, std::span<const Vec3> centers);

  int ObjectCount() const { return fixedCount_ + int(simulated_.size()) + WaitingCount(); }
  /// Simulated objects that move (not those still waiting for their turn).
  int SimulatedCount() const { return int(simulated_.size()); }
  /// Simulated objects held still at rest (they count as sleeping too).
  int RestingCount() const { return restingCount_; }
  /// Simulated objects waiting to start moving.
  int WaitingCount() const { return waitingCount_; }
  int FixedCount() const { return fixedCount_; }
  int SleepingCount() const;
  /// Pairs in the broadphase (for tests and benchmarks).
  int PairCount() const;

  // --- Simulation ----------------------------------------------------------------------------
  /// Advances by one step of `seconds` and finds the trigger contacts that began in it.
  void Step(float seconds);
  /// The trigger contacts that began in the last step, in a stable order. Valid until the next
  /// step; an object that leaves the world is removed from it.
  const std::vector<TriggerContact>& BegunTriggerContacts() const { return begun_; }
  const std::vector<PhysicsObject*>& SimulatedObjects() const { return simulated_; }

  // --- Queries by layer mask -----------------------------------------------------------------
  // Each box of a box set that touches the volume counts as one hit: the lists of objects name the
  // set once per box, the lists of hits say which box.
  /// Every object whose shape touches the sphere; `results` is cleared first. Returns the count.
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<PhysicsObject*>& results) const;
  /// As above, into a caller's buffer; stops when it is full. Returns the count stored.
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::span<PhysicsObject*> results) const;
  /// Objects touching an oriented box, into a caller's buffer. Returns the count stored.
  int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask, std::span<PhysicsObject*> results) const;
  /// The same three, as hits.
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<QueryHit>& results) const;
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::span<QueryHit> results) const;
  int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask, std::span<QueryHit> results) const;

  btDiscreteDynamicsWorld& Bullet() const;

 private:
  struct Parts;
  void AddFixed(PhysicsObject& object);
  void AddSimulated(PhysicsObject& object);
  void AddWaiting(PhysicsObject& object);
  void EnterDynamics(PhysicsObject& object);
  void AddFixedProxy(PhysicsObject& object);
  void RemoveFixedProxy(PhysicsObject& object);
  void StartWaitingObjects();
  void ResumeWokenObjects();
  void RestStillObjects(bool bigMoment);
  void Rest(PhysicsObject& object);
  void WakeAround(const Aabb& bounds, bool restingOnly = false);
  void FindTriggerContacts();
  void ForgetContacts(const PhysicsObject& object);
  std::vector<PhysicsObject*> AllObjects() const;
  template <class Sink>
  void Query(const struct WorldShape& volume, LayerMask mask, Sink&& sink) const;

  LayerMatrix layers_;
  std::unique_ptr<Parts> parts_;
  ObjectGrid grid_;
  std::vector<PhysicsObject*> simulated_;
  std::vector<PhysicsObject*> triggers_;
  int fixedCount_ = 0;
  float sleepDelay_ = 1.0f;
  // 100 a step: a 3,500-piece island sets off over 0.7 s, and no frame of its fall solves more
  // than one new hundred pieces' first contacts (250 a step cost 15-29 ms in the first frame).
  int activationsPerStep_ = 100;
  int activationsThisStep_ = 0;  // simulated objects started since the last step
  int restSteps_ = 2;
  int restingCount_ = 0;
  std::vector<PhysicsObject*> waiting_;  // in order of adding; removed ones are null
  size_t waitingHead_ = 0;
  int waitingCount_ = 0;  // the entries of waiting_ from waitingHead_ on that are not null
  uint32_t nextId_ = 1;
  std::vector<std::pair<PhysicsObject*, PhysicsObject*>> touching_;  // trigger pairs, sorted
  std::vector<TriggerContact> begun_;
};

}  // namespace crumble::host
