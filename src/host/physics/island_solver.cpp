/*
 * Splits each step's contact solving into two streams, one at a reduced iteration count and one at
 * the full count, and trims the solver's working arrays when they stay oversized. SolveIslands
 * drives a step: the island manager calls back once per island, the callback queues or solves it,
 * and SolveRest flushes what is left before allSolved closes the step. Each solved group records
 * its array use on the way out, and allSolved acts on those records once per check window. The
 * batch vectors and body counters live in the solver and are shared with the short-lived callback
 * object.
 */
#include "host/physics/island_solver.h"

#include <algorithm>

#include <btBulletCollisionCommon.h>

namespace crumble::host {

// Gathers the islands Bullet's island manager hands over into a batch of fresh islands and a batch
// of the others, and solves a batch once it holds more manifolds than the solver info's minimum
// batch size (as Bullet's own island callback does for its one batch).
class IslandSolver::Batches : public btSimulationIslandManager::IslandCallback {
 public:
  Batches(IslandSolver& solver, const btContactSolverInfo& info, btIDebugDraw* debugDrawer, btDispatcher* dispatcher)
      : solver_(solver), fullInfo_(info), freshInfo_(info), debugDrawer_(debugDrawer), dispatcher_(dispatcher) {
    // The smaller value wins, so a world set to 3 iterations gives fresh islands 3, not 4.
    freshInfo_.m_numIterations = std::min(info.m_numIterations, solver.freshIterations_);
    fresh_.Clear();
    full_.Clear();
  }

  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int islandId) override {
    if (islandId < 0) {
      // Islands are not split: everything in one group, with the full count.
      solver_.fullBodies_ += numBodies;
      solver_.solveGroup(bodies, numBodies, manifolds, numManifolds, nullptr, 0, fullInfo_, debugDrawer_, dispatcher_);
      return;
    }
    // One body that fails the test sends the whole island to the full batch.
    bool fresh =
        std::all_of(bodies, bodies + numBodies, [&](const btCollisionObject* b) { return solver_.isFresh_(*b); });
    Batch& batch = fresh ? fresh_ : full_;
    // The pointers are copied because the island manager reuses its body array for the next
    // island.
    batch.bodies.insert(batch.bodies.end(), bodies, bodies + numBodies);
    batch.manifolds.insert(batch.manifolds.end(), manifolds, manifolds + numManifolds);
    // Islands are added whole, so a batch may overshoot: with a minimum of 128, islands of 100 and
    // 29 manifolds are solved together at 129, while exactly 128 keeps waiting.
    if (int(batch.manifolds.size()) > fullInfo_.m_minimumSolverBatchSize) Solve(batch, fresh);
  }

  void SolveRest() {
    Solve(fresh_, true);
    Solve(full_, false);
  }

 private:
  struct Batch {
    // References to the solver's vectors, so clearing a batch keeps their capacity for the next
    // step.
    std::vector<btCollisionObject*>& bodies;
    std::vector<btPersistentManifold*>& manifolds;
    void Clear() {
      bodies.clear();
      manifolds.clear();
    }
  };

  void Solve(Batch& batch, bool fresh) {
    // Bodies without manifolds still go through, since Bullet's solver also applies their external
    // forces to their velocities.
    if (batch.bodies.empty() && batch.manifolds.empty()) return;
    (fresh ? solver_.freshBodies_ : solver_.fullBodies_) += int(batch.bodies.size());
    solver_.solveGroup(batch.bodies.data(), int(batch.bodies.size()), batch.manifolds.data(),
                       int(batch.manifolds.size()), nullptr, 0, fresh ? freshInfo_ : fullInfo_, debugDrawer_,
                       dispatcher_);
    batch.Clear();
  }

  IslandSolver& solver_;
  const btContactSolverInfo& fullInfo_;
  btContactSolverInfo freshInfo_;
  btIDebugDraw* debugDrawer_;
  btDispatcher* dispatcher_;
  // These initializers read solver_, which must therefore stay declared above them.
  Batch fresh_{solver_.freshBatchBodies_, solver_.freshBatchManifolds_};
  Batch full_{solver_.fullBatchBodies_, solver_.fullBatchManifolds_};
};

IslandSolver::IslandSolver(FreshTest isFresh) : isFresh_(isFresh) {}

// SolveRest has to run before allSolved, which closes the body counts and may free the arrays.
void IslandSolver::SolveIslands(btCollisionWorld& world, btSimulationIslandManager& islands,
                                const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  btDispatcher* dispatcher = world.getDispatcher();
  prepareSolve(world.getNumCollisionObjects(), dispatcher->getNumManifolds());
  Batches batches(*this, info, debugDrawer, dispatcher);
  islands.buildAndProcessIslands(dispatcher, &world, &batches);
  batches.SolveRest();
  allSolved(info, debugDrawer);
}

btScalar IslandSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                     const btContactSolverInfo& info) {
  // Keeps the maximum, not the sum, because every group refills the same arrays: groups of 300 and
  // 500 contacts need room for 500.
  auto note = [](size_t& most, int size) { most = std::max(most, size_t(size)); };
  note(use_.bodies, m_tmpSolverBodyPool.size());
  note(use_.contacts, m_tmpSolverContactConstraintPool.size());
  note(use_.nonContacts, m_tmpSolverNonContactConstraintPool.size());
  note(use_.frictions, m_tmpSolverContactFrictionConstraintPool.size());
  note(use_.rollingFrictions, m_tmpSolverContactRollingFrictionConstraintPool.size());
  note(use_.orderContacts, m_orderTmpConstraintPool.size());
  note(use_.orderNonContacts, m_orderNonContactConstraintPool.size());
  note(use_.orderFrictions, m_orderFrictionConstraintPool.size());
  note(use_.constraintSizes, m_tmpConstraintSizesPool.size());
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

void IslandSolver::allSolved(const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  btSequentialImpulseConstraintSolver::allSolved(info, debugDrawer);
  freshBodiesLastStep_ = freshBodies_;
  fullBodiesLastStep_ = fullBodies_;
  freshBodies_ = fullBodies_ = 0;
  if (++stepsSinceCheck_ < ShrinkCheckSteps) return;
  ShrinkUnused();
  stepsSinceCheck_ = 0;
  // Cleared only after the shrink has read it, so the next window measures its own peak.
  use_ = Use();
}

namespace {

// Frees an array that holds far more than it was asked for, and keeps room for twice its use. Its
// contents are dead between steps: each group's set-up sizes the arrays anew.
template <class T>
void Fit(btAlignedObjectArray<T>& array, size_t used) {
  size_t capacity = size_t(array.capacity());
  // With 1,000 used, a capacity of 4,000 stays; 5,000 elements of 100 bytes pass both limits and
  // are cut to 2,000. With no use, an array above the byte limit is freed entirely.
  if (capacity * sizeof(T) <= IslandSolver::ShrinkFromBytes || capacity <= IslandSolver::ShrinkAbove * used) return;
  // Bullet's clear releases the memory, unlike std::vector's; without it the smaller reserve would
  // do nothing.
  array.clear();
  if (used > 0) array.reserve(int(2 * used));
}

template <class T>
size_t Bytes(const btAlignedObjectArray<T>& array) {
  return size_t(array.capacity()) * sizeof(T);
}

}  // namespace

void IslandSolver::ShrinkUnused() {
  Fit(m_tmpSolverBodyPool, use_.bodies);
  Fit(m_tmpSolverContactConstraintPool, use_.contacts);
  Fit(m_tmpSolverNonContactConstraintPool, use_.nonContacts);
  Fit(m_tmpSolverContactFrictionConstraintPool, use_.frictions);
  Fit(m_tmpSolverContactRollingFrictionConstraintPool, use_.rollingFrictions);
  Fit(m_orderTmpConstraintPool, use_.orderContacts);
  Fit(m_orderNonContactConstraintPool, use_.orderNonContacts);
  Fit(m_orderFrictionConstraintPool, use_.orderFrictions);
  Fit(m_tmpConstraintSizesPool, use_.constraintSizes);
}

size_t IslandSolver::CapacityBytes() const {
  return Bytes(m_tmpSolverBodyPool) + Bytes(m_tmpSolverContactConstraintPool) +
         Bytes(m_tmpSolverNonContactConstraintPool) + Bytes(m_tmpSolverContactFrictionConstraintPool) +
         Bytes(m_tmpSolverContactRollingFrictionConstraintPool) + Bytes(m_orderTmpConstraintPool) +
         Bytes(m_orderNonContactConstraintPool) + Bytes(m_orderFrictionConstraintPool) +
         Bytes(m_tmpConstraintSizesPool);
}

}  // namespace crumble::host
