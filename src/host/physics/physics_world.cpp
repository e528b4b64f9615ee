// How PhysicsWorld drives Bullet (physics_world.h says why each part is there).
//
// Index of this file:
//   1. Bullet adjustments     the pair filter, padded bounds, the broadphase margin, a dynamics world
//                             that enters bodies padded and walks only simulated objects
//   2. Pair tracking and the Bullet parts   each object's pair list, the pair cache that uses it,
//                             and the solver settings that let voxel boxes come to rest
//   3. The world: layers and gravity   construction, SetLayers, SetGravity
//   4. Objects                Add, Remove, UpdateBounds, waking what rested nearby
//   5. Simulation             Step, trigger contacts
//   6. Queries                the grid query (box sets box by box) and the overlap calls
#include "host/physics/physics_world.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "host/physics/box_box_collision.h"
#include "host/physics/box_set.h"
#include "host/physics/box_set_collision.h"
#include "host/physics/bullet_convert.h"
#include "host/physics/island_solver.h"
#include "host/physics/shape_overlap.h"

namespace crumble::host {

// --- Bullet adjustments ------------------------------------------------------------------------

namespace {

PhysicsObject* ObjectOf(const btBroadphaseProxy* proxy) {
  auto* collisionObject = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  return collisionObject ? static_cast<PhysicsObject*>(collisionObject->getUserPointer()) : nullptr;
}

int FilterGroup(const PhysicsObject& object) { return static_cast<int>(LayerBit(object.Layer())); }

// Which pairs reach the narrowphase: layers that collide, never two fixed objects, never a
// trigger (the trigger pass tests those itself), never two colliders of the same body.
class PairFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
      return false;
    const PhysicsObject* oa = ObjectOf(a);
    const PhysicsObject* ob = ObjectOf(b);
    if (!oa || !ob) return true;
    if (!oa->IsMoving() && !ob->IsMoving()) return false;
    if (oa->IsTrigger() || ob->IsTrigger()) return false;
    if (oa->BodyKey() && oa->BodyKey() == ob->BodyKey()) return false;
    return true;
  }
};

// Bounds of simulated objects grow by a padding fitted to their size (Bullet pads every object
// by a fixed 0.02 m, as much as a fifth of a small voxel), and by the sweep of the step when the
// body moves fast enough for continuous collision detection.
btScalar PaddingOf(const PhysicsObject& object) {
  return std::min<btScalar>(gContactBreakingThreshold, btScalar(0.2) * object.SmallestHalfSize());
}

void SimulatedBounds(const btCollisionObject& body, const PhysicsObject& object, bool continuous, btVector3& lo,
                     btVector3& hi) {
  body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
  if (continuous) {
    btVector3 lo2, hi2;
    body.getCollisionShape()->getAabb(body.getInterpolationWorldTransform(), lo2, hi2);
    lo.setMin(lo2);
    hi.setMax(hi2);
  }
  btScalar pad = PaddingOf(object);
  btVector3 padding(pad, pad, pad);
  lo -= padding;
  hi += padding;
}

// Bullet's broadphase fattens the tree volume of a moving object by a global 0.05 m so that it
// need not update its tree every step, and pairs objects whose fattened volumes touch: half a
// voxel box on every side, which pairs each falling 0.1 m piece with its neighbours before they
// are near. While this world works its broadphase the margin is fitted to voxel sizes.
constexpr btScalar MovingVolumeMargin = 0.01f;

class BroadphaseMarginScope {
 public:
  BroadphaseMarginScope() : saved_(gDbvtMargin) { gDbvtMargin = MovingVolumeMargin; }
  ~BroadphaseMarginScope() { gDbvtMargin = saved_; }
  BroadphaseMarginScope(const BroadphaseMarginScope&) = delete;
  BroadphaseMarginScope& operator=(const BroadphaseMarginScope&) = delete;

 private:
  btScalar saved_;
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  // addRigidBody enters a body with its bare bounds, which then have to be padded: two walks of
  // the broadphase tree, each pairing the body with everything it touches. This enters it padded.
  void AddSimulated(btRigidBody& body, int group, int mask, const btVector3& lo, const btVector3& hi) {
    if (!(body.getFlags() & BT_DISABLE_WORLD_GRAVITY)) body.setGravity(m_gravity);
    m_nonStaticRigidBodies.push_back(&body);
    body.setWorldArrayIndex(m_collisionObjects.size());
    m_collisionObjects.push_back(&body);
    body.setBroadphaseHandle(m_broadphasePairCache->createProxy(lo, hi, body.getCollisionShape()->getShapeType(), &body,
                                                                group, mask, m_dispatcher1));
  }

  // With no joints (the game makes none) the islands go to the island solver, which solves the
  // islands of pieces that just started with fewer iterations.
  void solveConstraints(btContactSolverInfo& info) override {
    auto* solver = dynamic_cast<IslandSolver*>(m_constraintSolver);
    if (!solver || getNumConstraints() > 0) {
      btDiscreteDynamicsWorld::solveConstraints(info);
      return;
    }
    solver->SolveIslands(*this, *m_islandManager, info, getDebugDrawer());
  }

  // Only simulated objects are in Bullet's object array; sleeping ones keep their bounds.
  void updateAabbs() override {
    bool continuous = getDispatchInfo().m_useContinuous;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* body = m_collisionObjects[i];
      if (!body->isActive()) continue;
      auto* object = static_cast<PhysicsObject*>(body->getUserPointer());
      btVector3 lo, hi;
      SimulatedBounds(*body, *object, continuous, lo, hi);
      m_broadphasePairCache->setAabb(body->getBroadphaseHandle(), lo, hi, m_dispatcher1);
    }
  }
};

}  // namespace

// --- Pair tracking and the Bullet parts --------------------------------------------------------

struct PhysicsWorld::Parts {
  static std::vector<btBroadphaseProxy*>& Partners(PhysicsObject& o) { return o.partners_; }
  static bool IsFresh(const btCollisionObject& body) {
    const auto* object = static_cast<const PhysicsObject*>(body.getUserPointer());
    return object && object->freshSteps_ > 0;
  }

  // Keeps each object's list of broadphase pairs, so that an object's pairs can be found without
  // walking every pair of the world.
  class PairTracker : public btOverlappingPairCallback {
   public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
      PhysicsObject* oa = ObjectOf(a);
      PhysicsObject* ob = ObjectOf(b);
      if (oa && ob) {
        Partners(*oa).push_back(b);
        Partners(*ob).push_back(a);
      }
      return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
      if (PhysicsObject* oa = ObjectOf(a)) Erase(Partners(*oa), b);
      if (PhysicsObject* ob = ObjectOf(b)) Erase(Partners(*ob), a);
      return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

   private:
    static void Erase(std::vector<btBroadphaseProxy*>& list, btBroadphaseProxy* proxy) {
      auto it = std::find(list.begin(), list.end(), proxy);
      if (it == list.end()) return;
      *it = list.back();
      list.pop_back();
    }
  };

  // Bullet's hashed pair cache removes an object's pairs by walking all pairs; with the pair lists
  // above this walks only the object's own.
  class TrackedPairCache : public btHashedOverlappingPairCache {
   public:
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
      PhysicsObject* object = ObjectOf(proxy);
      if (!object) {
        btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
        return;
      }
      auto& partners = Partners(*object);
      while (!partners.empty()) {
        size_t before = partners.size();
        removeOverlappingPair(proxy, partners.back(), dispatcher);
        if (partners.size() == before) partners.pop_back();  // no such pair: forget it anyway
      }
    }
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
      PhysicsObject* object = ObjectOf(proxy);
      if (!object) {
        btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
        return;
      }
      for (btBroadphaseProxy* other : Partners(*object))
        if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
    }
  };

  // Bullet keeps contact manifolds and pair algorithms in pools made whole, and touched, with the
  // world (what does not fit is allocated one by one). Its 4,096 of each hold 4.4 MB; the most
  // measured at once are 1,112 manifolds and 1,248 algorithms in a fight at 30,000 voxels with 8
  // bodies, 1,667 and 1,903 with 16, 1,742 manifolds in a step of a 3,500-piece fall, and 2,087 and
  // 2,380 in a fight at 300,000 voxels.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 2048;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 2560;
    return info;
  }

  PairTracker tracker;
  PairFilter filter;
  TrackedPairCache pairCache;
  btDefaultCollisionConfiguration configuration{PoolSizes()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase{&pairCache};
  IslandSolver solver{&IsFresh};
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  Parts() {
    RegisterBoxBoxCollisions(dispatcher);
    RegisterBoxSetCollisions(dispatcher);
    static_cast<btOverlappingPairCache&>(pairCache).setInternalGhostPairCallback(&tracker);
    pairCache.setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // A box that cannot tip (the voxel boxes are frozen about x and z) rests on four contacts whose
    // shares of its weight are not determined; solved in a fixed order, the first contacts take it
    // all, their friction turns a sliding box about y and it never comes to rest. Solving the
    // contacts in a shuffled order each iteration spreads the load.
    world.getSolverInfo().m_solverMode |= SOLVER_RANDMIZE_ORDER;
    // Bullet pushes bodies out of each other with velocity (which bounces them) unless they are more
    // than 4 cm deep, almost half a voxel; with split impulses from a millimetre on, a piece pressed
    // into its neighbours is moved out without being thrown.
    world.getSolverInfo().m_splitImpulse = 1;
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = -0.001f;
  }
};

// --- The world: layers and gravity -------------------------------------------------------------

PhysicsWorld::PhysicsWorld(LayerMatrix layers) : layers_(std::move(layers)), parts_(std::make_unique<Parts>()) {}

PhysicsWorld::~PhysicsWorld() {
  for (PhysicsObject* o : AllObjects()) Remove(*o);
}

std::vector<PhysicsObject*> PhysicsWorld::AllObjects() const {
  std::vector<PhysicsObject*> all;
  Vec3 far(1e30f);
  grid_.ForEachNear(-far, far, [&](const ObjectGrid::Entry& e) { all.push_back(e.object); });
  return all;
}

btDiscreteDynamicsWorld& PhysicsWorld::Bullet() const { return parts_->world; }

void PhysicsWorld::SetLayers(const LayerMatrix& layers) {
  layers_ = layers;
  for (PhysicsObject* o : AllObjects()) {
    Remove(*o);
    Add(*o);
  }
}

Vec3 PhysicsWorld::Gravity() const { return FromBullet(parts_->world.getGravity()); }

void PhysicsWorld::SetGravity(Vec3 gravity) {
  parts_->world.setGravity(ToBullet(gravity));
  // Bullet re-sets gravity only on awake bodies; the others get it too, and wake up to feel it.
  for (PhysicsObject* o : simulated_)
    if (o->UseGravity()) {
      o->Bullet().setGravity(ToBullet(gravity));
      o->Bullet().activate(true);
    }
}

// --- Objects -----------------------------------------------------------------------------------

void PhysicsWorld::Add(PhysicsObject& object) {
  if (object.world_ == this) return;
  BroadphaseMarginScope margin;
  if (object.world_) object.world_->Remove(object);
  if (object.id_ == 0) object.id_ = nextId_++;
  object.world_ = this;
  btRigidBody& body = object.Bullet();
  body.clearForces();
  if (object.IsSimulated()) {
    // In turn: while others wait, a new object waits behind them.
    if (activationsThisStep_ >= activationsPerStep_ || WaitingCount() > 0)
      AddWaiting(object);
    else
      AddSimulated(object);
  } else {
    AddFixed(object);
  }
  if (object.IsTrigger()) {
    object.triggerIndex_ = int(triggers_.size());
    triggers_.push_back(&object);
  }
  grid_.Insert(object);
}

namespace {
int FilterMask(const PhysicsObject& object, const LayerMatrix& layers) {
  return object.DetectCollisions() ? static_cast<int>(layers.CollisionMask(object.Layer())) : 0;
}

// How far a point on the object's surface can have gone, for a move and a turn.
float HalfDiagonal(const PhysicsObject& object) {
  Aabb bounds = object.WorldBounds();
  return 0.5f * glm::length(bounds.Max() - bounds.Min());
}

float TurnAngle(Quat from, Quat to) {
  float cosHalf = std::min(1.0f, std::fabs(glm::dot(from, to)));
  return 2.0f * std::acos(cosHalf);
}

// The speed by which an object counts as still or moving: its centre's, plus its spin times its
// half diagonal.
float RestMeasureSpeed(const PhysicsObject& object) {
  return glm::length(object.Velocity()) + glm::length(object.AngularVelocity()) * HalfDiagonal(object);
}

// Slower than RestSpeed, with no force or torque given for its next step.
bool StartsStanding(const PhysicsObject& object) {
  const btRigidBody& body = object.Bullet();
  return RestMeasureSpeed(object) < PhysicsWorld::RestSpeed && body.getTotalForce().isZero() &&
         body.getTotalTorque().isZero();
}

}  // namespace

void PhysicsWorld::AddSimulated(PhysicsObject& object) {
  bool waited = object.waiting_;
  bool standing = StartsStanding(object);
  EnterDynamics(object);
  object.standingStart_ = standing;
  object.waitedForTurn_ = waited;
  object.freshSteps_ = FreshSteps;
  object.simulatedIndex_ = int(simulated_.size());
  simulated_.push_back(&object);
  ++activationsThisStep_;
}

// Into Bullet's dynamics world, moving from its current pose with the velocities it has.
void PhysicsWorld::EnterDynamics(PhysicsObject& object) {
  btRigidBody& body = object.Bullet();
  object.waiting_ = false;
  object.resting_ = false;
  object.ApplyMotionSettings();
  body.forceActivationState(ACTIVE_TAG);
  body.setDeactivationTime(0);
  btVector3 lo, hi;
  SimulatedBounds(body, object, false, lo, hi);
  parts_->world.AddSimulated(body, FilterGroup(object), FilterMask(object, layers_), lo, hi);
  object.previousPosition_ = object.Position();
  object.previousRotation_ = object.Rotation();
  object.restingPoseSaved_ = false;
  object.stillSteps_ = 0;
  object.standingStart_ = false;
  object.waitedForTurn_ = false;
  object.freshSteps_ = 0;
  object.wakeAnchor_ = object.Position();
  object.wakeAnchorRotation_ = object.Rotation();
}

// Fixed objects, and simulated ones held still, are in the broadphase only.
void PhysicsWorld::AddFixedProxy(PhysicsObject& object) {
  btRigidBody& body = object.Bullet();
  // Bullet files a contact under the island of its first body that has one, and a body keeps the
  // island it was last given after it leaves the dynamics world: a body that moved before would
  // take its simulated neighbours' contacts into an island that is no longer theirs, where they are
  // not solved, and the neighbours would fall into it.
  body.setIslandTag(-1);
  body.setCompanionId(-1);
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
  body.setBroadphaseHandle(parts_->broadphase.createProxy(lo, hi, body.getCollisionShape()->getShapeType(), &body,
                                                          FilterGroup(object), FilterMask(object, layers_),
                                                          &parts_->dispatcher));
}

void PhysicsWorld::RemoveFixedProxy(PhysicsObject& object) {
  btRigidBody& body = object.Bullet();
  btBroadphaseProxy* proxy = body.getBroadphaseHandle();
  parts_->pairCache.cleanProxyFromPairs(proxy, &parts_->dispatcher);
  parts_->broadphase.destroyProxy(proxy, &parts_->dispatcher);
  body.setBroadphaseHandle(nullptr);
  object.partners_.clear();
}

void PhysicsWorld::AddFixed(PhysicsObject& object) {
  object.Bullet().forceActivationState(ISLAND_SLEEPING);
  AddFixedProxy(object);
  ++fixedCount_;
  WakeAround(object.WorldBounds());
}

void PhysicsWorld::AddWaiting(PhysicsObject& object) {
  btRigidBody& body = object.Bullet();
  object.waiting_ = true;
  object.ApplyMotionSettings();  // the body's settings, held still until it starts
  body.forceActivationState(ACTIVE_TAG);
  AddFixedProxy(object);
  waiting_.push_back(&object);
  ++waitingCount_;
}

void PhysicsWorld::StartWaitingObjects() {
  if (WaitingCount() == 0) {
    waiting_.clear();  // only the places of objects that left while they waited
    waitingHead_ = 0;
    return;
  }
  BroadphaseMarginScope margin;
  while (activationsThisStep_ < activationsPerStep_ && waitingHead_ < waiting_.size()) {
    PhysicsObject* object = waiting_[waitingHead_++];
    if (!object) continue;  // it left the world while it waited
    --waitingCount_;
    RemoveFixedProxy(*object);
    // Velocities and forces given while it waited are its start.
    AddSimulated(*object);
  }
  if (waitingHead_ == waiting_.size()) {
    waiting_.clear();
    waitingHead_ = 0;
  }
}

// Objects at rest that something woke (their activation state is no longer sleeping) move again.
void PhysicsWorld::ResumeWokenObjects() {
  if (restingCount_ == 0) return;
  BroadphaseMarginScope margin;
  for (PhysicsObject* o : simulated_) {
    if (!o->resting_ || o->Bullet().getActivationState() == ISLAND_SLEEPING) continue;
    RemoveFixedProxy(*o);
    --restingCount_;
    EnterDynamics(*o);  // with the velocities and forces given while it rested
  }
}

// After a step: bodies that went WakeDistance wake what rests around them, bodies that were still
// for RestSteps steps come to rest.
void PhysicsWorld::RestStillObjects(bool bigMoment) {
  if (restSteps_ == 0) return;
  static std::vector<Aabb> swept;  // scratch (main thread only)
  static std::vector<PhysicsObject*> still;
  swept.clear();
  still.clear();
  // Only a body that something holds up can rest: one wedged for a moment between two walls, or
  // stopped by a neighbour at the top of its flight, is still for a step or two and then falls.
  // With no gravity, nothing needs holding up.
  btVector3 gravity = parts_->world.getGravity();
  bool needsSupport = gravity.length2() > btScalar(1e-6);
  btVector3 up = needsSupport ? -gravity.normalized() : btVector3(0, 1, 0);
  for (PhysicsObject* o : simulated_) o->supported_ = !needsSupport;
  // A body sunk into another is still being pushed out (split impulses move it without a
  // velocity): it is not at rest yet, or it would stay sunk into the ground.
  btDispatcher& dispatcher = *parts_->world.getDispatcher();
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
    const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
    auto* a = static_cast<PhysicsObject*>(manifold.getBody0()->getUserPointer());
    auto* b = static_cast<PhysicsObject*>(manifold.getBody1()->getUserPointer());
    for (int c = 0; c < manifold.getNumContacts(); ++c) {
      const btManifoldPoint& point = manifold.getContactPoint(c);
      if (point.getDistance() < -PenetrationAtRest) {
        if (a) a->stillSteps_ = -1;
        if (b) b->stillSteps_ = -1;
      }
      // The normal points from the second body to the first: the body above is held up.
      btScalar rise = point.m_normalWorldOnB.dot(up);
      if (a && rise > SupportSlope) a->supported_ = true;
      if (b && -rise > SupportSlope) b->supported_ = true;
    }
  }
  float step = parts_->world.getSolverInfo().m_timeStep;
  for (PhysicsObject* o : simulated_) {
    btRigidBody& body = o->Bullet();
    if (!o->IsMoving() || !body.isActive()) continue;
    float reach = HalfDiagonal(*o);
    Vec3 position = o->Position();
    Quat rotation = o->Rotation();
    if (glm::length(position - o->wakeAnchor_) + TurnAngle(o->wakeAnchorRotation_, rotation) * reach > WakeDistance) {
      // All it passed on its way from there wakes: a fast body goes further than the neighbours'
      // reach in one step.
      Aabb now = o->WorldBounds();
      Vec3 back = o->wakeAnchor_ - position;
      swept.push_back(Aabb::FromMinMax(glm::min(now.Min(), now.Min() + back), glm::max(now.Max(), now.Max() + back)));
      o->wakeAnchor_ = position;
      o->wakeAnchorRotation_ = rotation;
    }
    float speed = RestMeasureSpeed(*o);
    // What the step moved it, split impulses included.
    float stepSpeed =
        (glm::length(position - o->previousPosition_) + TurnAngle(o->previousRotation_, rotation) * reach) / step;
    // The first step of an object that started standing still in a big moment (it waited for its
    // turn, or others wait for theirs): its start counts as a still step, so that the pieces that
    // stay where they were in a packed heap rest after this step. Each step one stays awake gives
    // the solver the contacts of all its neighbours again, some 16 pairs a piece. Other objects, and
    // woken ones, are still for RestSteps() steps first, as before: what woke them may move them.
    if (o->standingStart_ && (o->waitedForTurn_ || bigMoment) && o->stillSteps_ == 0) o->stillSteps_ = 1;
    o->standingStart_ = false;
    bool pressed = o->stillSteps_ < 0;
    bool slow = !pressed && o->supported_ && speed < RestSpeed && stepSpeed < RestSpeed;
    o->stillSteps_ = slow ? o->stillSteps_ + 1 : 0;
    if (o->stillSteps_ >= restSteps_) still.push_back(o);
  }
  for (const Aabb& bounds : swept) WakeAround(bounds, true);
  for (PhysicsObject* o : still) Rest(*o);
}

// Out of Bullet's dynamics world, into the broadphase as a fixed object, held still: what moves
// rests on it, and it no longer joins the Bullet island of what it touches.
void PhysicsWorld::Rest(PhysicsObject& object) {
  btRigidBody& body = object.Bullet();
  parts_->world.removeRigidBody(&body);
  object.partners_.clear();
  object.resting_ = true;
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.clearForces();
  object.ApplyMotionSettings();  // holds it still
  body.forceActivationState(ISLAND_SLEEPING);
  AddFixedProxy(object);
  ++restingCount_;
}

void PhysicsWorld::Remove(PhysicsObject& object) {
  if (object.world_ != this) return;
  btRigidBody& body = object.Bullet();
  auto leaveSimulated = [&] {
    int index = object.simulatedIndex_;
    simulated_[size_t(index)] = simulated_.back();
    simulated_[size_t(index)]->simulatedIndex_ = index;
    simulated_.pop_back();
    object.simulatedIndex_ = -1;
  };
  // What rested on or against the object falls once it is gone (a piece collected from under
  // others, or one whose lifetime ran out).
  Aabb bounds = object.WorldBounds();
  if (object.IsMoving()) {
    parts_->world.removeRigidBody(&body);
    leaveSimulated();
    WakeAround(bounds);
  } else {
    RemoveFixedProxy(object);
    if (object.waiting_) {
      *std::find(waiting_.begin() + std::ptrdiff_t(waitingHead_), waiting_.end(), &object) = nullptr;
      --waitingCount_;
      object.waiting_ = false;
      object.ApplyMotionSettings();  // its own settings again, for its next world
    } else if (object.resting_) {
      leaveSimulated();
      --restingCount_;
      object.resting_ = false;
      object.ApplyMotionSettings();
    } else {
      --fixedCount_;
    }
    WakeAround(bounds);
  }
  if (object.triggerIndex_ >= 0) {
    int index = object.triggerIndex_;
    triggers_[size_t(index)] = triggers_.back();
    triggers_[size_t(index)]->triggerIndex_ = index;
    triggers_.pop_back();
    object.triggerIndex_ = -1;
  }
  grid_.Remove(object);
  body.clearForces();
  object.partners_.clear();
  object.world_ = nullptr;
  ForgetContacts(object);
}

void PhysicsWorld::UpdateBounds(PhysicsObject& object) {
  if (object.world_ != this) return;
  BroadphaseMarginScope margin;
  btRigidBody& body = object.Bullet();
  btVector3 lo, hi;
  grid_.Update(object);
  if (object.IsMoving()) {
    SimulatedBounds(body, object, false, lo, hi);
    body.activate(true);
    parts_->broadphase.setAabb(body.getBroadphaseHandle(), lo, hi, &parts_->dispatcher);
    return;
  }
  Aabb before;
  btBroadphaseProxy* proxy = body.getBroadphaseHandle();
  before = Aabb::FromMinMax(FromBullet(proxy->m_aabbMin), FromBullet(proxy->m_aabbMax));
  body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
  parts_->broadphase.setAabb(proxy, lo, hi, &parts_->dispatcher);
  // A trigger holds nothing up and pushes nothing: its moves (a body's sensor, every step) wake
  // nothing.
  if (object.IsTrigger()) return;
  // What rested on or against the object where it was, and what it now overlaps, must move.
  WakeAround(before);
  WakeAround(object.WorldBounds());
}

void PhysicsWorld::BoxAdded(PhysicsObject& set, int box) {
  if (set.world_ != this || !set.IsBoxSet()) return;
  const BoxSet& boxes = *set.Boxes();
  Vec3 center = boxes.CenterOf(box);
  Aabb bounds = Aabb::FromMinMax(center - boxes.HalfExtents(), center + boxes.HalfExtents());
  btBroadphaseProxy* proxy = set.Bullet().getBroadphaseHandle();
  // The set's one broadphase entry grows only when a box lies outside it.
  if (glm::any(glm::lessThan(bounds.Min(), FromBullet(proxy->m_aabbMin))) ||
      glm::any(glm::greaterThan(bounds.Max(), FromBullet(proxy->m_aabbMax)))) {
    BroadphaseMarginScope margin;
    btVector3 lo, hi;
    set.Bullet().getCollisionShape()->getAabb(set.Bullet().getWorldTransform(), lo, hi);
    parts_->broadphase.setAabb(proxy, lo, hi, &parts_->dispatcher);
  }
  WakeAround(bounds);
}

void PhysicsWorld::BoxRemoved(PhysicsObject& set, const Aabb& boxBounds) {
  if (set.world_ != this) return;
  WakeAround(boxBounds);
}

void PhysicsWorld::BoxesRemoved(PhysicsObject& set, std::span<const Vec3> centers) {
  if (set.world_ != this || !set.IsBoxSet() || centers.empty() || simulated_.empty()) return;
  // What BoxRemoved wakes for one box: sleeping bodies whose bounds touch the box grown by the
  // look-around of WakeAround. Here the boxes go into clusters of WakeClusterEdges box edges a
  // side; each cluster asks the grid once about its bounds, and a body found there wakes when it
  // touches one of the cluster's boxes.
  constexpr float WakeClusterEdges = 8.0f, LookAround = 0.02f;
  Vec3 reach = set.Boxes()->HalfExtents() + Vec3(LookAround);
  float inverseEdge = 1.0f / (WakeClusterEdges * 2.0f * std::max({reach.x, reach.y, reach.z}));
  auto clusterKey = [inverseEdge](Vec3 c) {
    // 21 bits an axis; clusters too far out to tell apart only share their look at the grid.
    auto bits = [](float v) { return uint64_t(uint32_t(int32_t(std::clamp(v, -1e6f, 1e6f))) & 0x1FFFFFu); };
    Vec3 cell = glm::floor(c * inverseEdge);
    return bits(cell.x) | (bits(cell.y) << 21) | (bits(cell.z) << 42);
  };
  std::vector<std::pair<uint64_t, Vec3>> keyed;
  keyed.reserve(centers.size());
  for (Vec3 c : centers) keyed.emplace_back(clusterKey(c), c);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Vec3> boxes;
  auto touchesABox = [&](const Aabb& body) {
    Vec3 lo = body.Min() - reach, hi = body.Max() + reach;
    return std::any_of(boxes.begin(), boxes.end(), [&](Vec3 c) {
      return glm::all(glm::lessThanEqual(lo, c)) && glm::all(glm::lessThanEqual(c, hi));
    });
  };
  for (size_t first = 0; first < keyed.size();) {
    boxes.clear();
    size_t end = first;
    for (; end < keyed.size() && keyed[end].first == keyed[first].first; ++end) boxes.push_back(keyed[end].second);
    first = end;
    Vec3 lo = boxes.front(), hi = lo;
    for (Vec3 c : boxes) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    lo -= reach;
    hi += reach;
    auto wake = [&](PhysicsObject& o) {
      if (!o.IsSimulated() || o.waiting_ || o.Bullet().getActivationState() != ISLAND_SLEEPING) return;
      Aabb b = o.WorldBounds();
      if (glm::any(glm::lessThan(hi, b.Min())) || glm::any(glm::lessThan(b.Max(), lo))) return;
      if (touchesABox(b)) o.Bullet().activate(true);
    };
    // With few simulated objects (a level being built) a look at each costs less than the grid's
    // cells around the bounds.
    if (simulated_.size() <= 64) {
      for (PhysicsObject* o : simulated_) wake(*o);
    } else {
      grid_.ForEachNear(lo, hi, [&](const ObjectGrid::Entry& e) { wake(*e.object); });
    }
  }
}

void PhysicsWorld::WakeAround(const Aabb& bounds, bool restingOnly) {
  if (simulated_.empty()) return;
  // A resting body sits just outside what it rests on: look a little further.
  Vec3 lo = bounds.Min() - Vec3(0.02f), hi = bounds.Max() + Vec3(0.02f);
  auto wake = [&](PhysicsObject& o) {
    if (!o.IsSimulated() || o.waiting_ || (restingOnly && !o.resting_)) return;
    if (o.Bullet().getActivationState() != ISLAND_SLEEPING) return;
    Aabb b = o.WorldBounds();
    if (glm::all(glm::lessThanEqual(b.Min(), hi)) && glm::all(glm::lessThanEqual(lo, b.Max())))
      o.Bullet().activate(true);
  };
  // With few simulated objects (a level being built) a look at each costs less than the grid's
  // cells around the bounds.
  if (simulated_.size() <= 64) {
    for (PhysicsObject* o : simulated_) wake(*o);
    return;
  }
  grid_.ForEachNear(lo, hi, [&](const ObjectGrid::Entry& e) { wake(*e.object); });
}

int PhysicsWorld::SleepingCount() const {
  int n = 0;
  for (const PhysicsObject* o : simulated_) n += o->IsSleeping() ? 1 : 0;
  return n;
}

int PhysicsWorld::PairCount() const { return parts_->pairCache.getNumOverlappingPairs(); }

// --- Simulation --------------------------------------------------------------------------------

void PhysicsWorld::Step(float seconds) {
  StartWaitingObjects();
  bool bigMoment = WaitingCount() > 0;  // more objects were added than start in one step
  ResumeWokenObjects();
  for (PhysicsObject* o : simulated_) {
    // A sleeping body does not move: its pose before the step was saved when it fell asleep.
    bool awake = o->Bullet().isActive();
    // Only a start in a big moment is fresh: packed pieces standing where they were.
    if (o->freshSteps_ == FreshSteps && !o->waitedForTurn_ && !bigMoment) o->freshSteps_ = 0;
    if (!awake && o->restingPoseSaved_) continue;
    o->previousPosition_ = o->Position();
    o->previousRotation_ = o->Rotation();
    o->restingPoseSaved_ = !awake;
  }
  // Bullet keeps the time a body must rest before it sleeps in a global; this world's steps use
  // its own (Bullet's 2 s keeps a heap of settled pieces awake, and costly, for a second longer).
  btScalar bulletSleepDelay = gDeactivationTime;
  gDeactivationTime = sleepDelay_;
  {
    BroadphaseMarginScope margin;
    // With no sub-steps Bullet takes exactly one step of the given length.
    parts_->world.stepSimulation(seconds, 0);
  }
  gDeactivationTime = bulletSleepDelay;
  for (PhysicsObject* o : simulated_) {
    if (o->freshSteps_ > 0) --o->freshSteps_;
    if (o->Bullet().isActive()) grid_.Update(*o);
  }
  RestStillObjects(bigMoment);
  activationsThisStep_ = 0;
  FindTriggerContacts();
}

namespace {
uint64_t PairKey(uint32_t ida, uint32_t idb) {
  uint32_t lo = std::min(ida, idb), hi = std::max(ida, idb);
  return (uint64_t(lo) << 32) | hi;
}
}  // namespace

void PhysicsWorld::FindTriggerContacts() {
  struct Touch {
    uint64_t key;
    PhysicsObject* trigger;
    PhysicsObject* other;
  };
  std::vector<Touch> now;
  for (PhysicsObject* trigger : triggers_) {
    if (!trigger->DetectCollisions()) continue;
    WorldShape shape = WorldShapeOf(*trigger);
    Aabb bounds = trigger->WorldBounds();
    // A sphere against a voxel box: its distance to the box, as ShapesOverlap counts touching.
    bool sphere = shape.kind == ShapeKind::Sphere;
    float radiusSquared = (shape.radius + 1e-5f) * (shape.radius + 1e-5f);
    grid_.ForEachNear(bounds.Min(), bounds.Max(), [&](const ObjectGrid::Entry& e) {
      PhysicsObject* other = e.object;
      if (other == trigger || !other->DetectCollisions()) return;
      if (!layers_.Collides(trigger->Layer(), other->Layer())) return;
      if (!trigger->BodyKey() && !other->BodyKey()) return;
      if (trigger->BodyKey() && trigger->BodyKey() == other->BodyKey()) return;
      if (const BoxSet* boxes = other->Boxes()) {
        // A set touches the trigger when one of its boxes does: the first one found settles it.
        Vec3 half = boxes->HalfExtents();
        bool touches = boxes->AnyTouching(bounds.Min(), bounds.Max(), [&](int, Vec3 center) {
          if (sphere) {
            Vec3 d = glm::max(center - half - shape.center, glm::max(Vec3(0.0f), shape.center - center - half));
            return glm::dot(d, d) <= radiusSquared;
          }
          return ShapesOverlap(shape, MakeBox(center, half, Quat(1.0f, 0.0f, 0.0f, 0.0f)));
        });
        if (!touches) return;
      } else if (!ShapesOverlap(shape, WorldShapeOf(*other))) {
        return;
      }
      now.push_back(Touch{PairKey(trigger->id_, other->id_), trigger, other});
    });
  }
  // Two triggers find each other twice: keep one.
  std::sort(now.begin(), now.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
  now.erase(std::unique(now.begin(), now.end(), [](const Touch& a, const Touch& b) { return a.key == b.key; }),
            now.end());

  begun_.clear();
  std::vector<std::pair<PhysicsObject*, PhysicsObject*>> touching;
  touching.reserve(now.size());
  auto before = touching_.begin();
  auto keyOf = [](const std::pair<PhysicsObject*, PhysicsObject*>& p) { return PairKey(p.first->id_, p.second->id_); };
  for (const Touch& t : now) {
    while (before != touching_.end() && keyOf(*before) < t.key) ++before;
    bool wasTouching = before != touching_.end() && keyOf(*before) == t.key;
    if (!wasTouching) begun_.push_back(TriggerContact{t.trigger, t.other});
    touching.emplace_back(t.trigger, t.other);
  }
  touching_ = std::move(touching);
}

void PhysicsWorld::ForgetContacts(const PhysicsObject& object) {
  std::erase_if(touching_, [&](const auto& p) { return p.first == &object || p.second == &object; });
  std::erase_if(begun_, [&](const TriggerContact& c) { return c.trigger == &object || c.other == &object; });
}

// --- Queries -----------------------------------------------------------------------------------

template <class Sink>
void PhysicsWorld::Query(const WorldShape& volume, LayerMask mask, Sink&& sink) const {
  Vec3 reach;
  if (volume.kind == ShapeKind::Box) {
    const glm::mat3& m = volume.basis;
    for (int i = 0; i < 3; ++i)
      reach[i] = std::fabs(m[0][i]) * volume.halfExtents.x + std::fabs(m[1][i]) * volume.halfExtents.y +
                 std::fabs(m[2][i]) * volume.halfExtents.z;
  } else {
    reach = Vec3(volume.radius);
  }
  Vec3 lo = volume.center - reach, hi = volume.center + reach;
  bool sphere = volume.kind == ShapeKind::Sphere;
  float radiusSquared = (volume.radius + 1e-5f) * (volume.radius + 1e-5f);  // as ShapesOverlap counts touching
  // The fast path of every voxel box: the sphere's distance to the box, from its centre and size alone.
  auto sphereTouches = [&](Vec3 boxLo, Vec3 boxHi) {
    Vec3 d = glm::max(boxLo - volume.center, glm::max(Vec3(0.0f), volume.center - boxHi));
    return glm::dot(d, d) <= radiusSquared;
  };
  grid_.ForEachNear(lo, hi, [&](const ObjectGrid::Entry& e) {
    if (!(e.layerBit & mask)) return;
    if (const BoxSet* boxes = e.object->Boxes()) {
      Vec3 half = boxes->HalfExtents();
      boxes->ForEachTouching(lo, hi, [&](int box, Vec3 center) {
        bool touches = sphere ? sphereTouches(center - half, center + half)
                              : ShapesOverlap(volume, MakeBox(center, half, Quat(1.0f, 0.0f, 0.0f, 0.0f)));
        if (touches) sink(e.object, box);
      });
      return;
    }
    if (e.axisAlignedBox) {
      Vec3 boxLo = e.center - e.halfExtents, boxHi = e.center + e.halfExtents;
      if (glm::any(glm::lessThan(hi, boxLo)) || glm::any(glm::lessThan(boxHi, lo))) return;
      if (sphere) {
        if (sphereTouches(boxLo, boxHi)) sink(e.object, -1);
        return;
      }
    }
    if (ShapesOverlap(volume, WorldShapeOf(*e.object))) sink(e.object, -1);
  });
}

namespace {
// Fills a caller's buffer until it is full.
template <class T>
struct BufferSink {
  std::span<T> buffer;
  size_t count = 0;
  void Put(const T& value) {
    if (count < buffer.size()) buffer[count++] = value;
  }
};
}  // namespace

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<PhysicsObject*>& results) const {
  results.clear();
  Query(MakeSphere(center, radius), mask, [&](PhysicsObject* o, int) { results.push_back(o); });
  return int(results.size());
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::span<PhysicsObject*> results) const {
  BufferSink<PhysicsObject*> out{results};
  Query(MakeSphere(center, radius), mask, [&](PhysicsObject* o, int) { out.Put(o); });
  return int(out.count);
}

int PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                             std::span<PhysicsObject*> results) const {
  BufferSink<PhysicsObject*> out{results};
  Query(MakeBox(center, halfExtents, rotation), mask, [&](PhysicsObject* o, int) { out.Put(o); });
  return int(out.count);
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<QueryHit>& results) const {
  results.clear();
  Query(MakeSphere(center, radius), mask, [&](PhysicsObject* o, int box) { results.push_back(QueryHit{o, box}); });
  return int(results.size());
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask, std::span<QueryHit> results) const {
  BufferSink<QueryHit> out{results};
  Query(MakeSphere(center, radius), mask, [&](PhysicsObject* o, int box) { out.Put(QueryHit{o, box}); });
  return int(out.count);
}

int PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                             std::span<QueryHit> results) const {
  BufferSink<QueryHit> out{results};
  Query(MakeBox(center, halfExtents, rotation), mask, [&](PhysicsObject* o, int box) { out.Put(QueryHit{o, box}); });
  return int(out.count);
}

}  // namespace crumble::host
