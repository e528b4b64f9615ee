// The contact solver of a physics world: Bullet's sequential impulse solver, fed the world's islands
// of touching bodies in two kinds of batch, with working memory that follows the need.
//
// Fewer iterations for fresh islands. When a big moment knocks thousands of packed voxels loose,
// each step starts a hundred of them standing where they were: their island holds some 1,700 new
// contact pairs, and ten iterations over them cost as much as finding them. A piece that starts
// standing on its neighbours needs little more than its weight held, and the pieces of such an
// island rest after their first step or, from their third, are solved with the full count again.
// So an island whose bodies all pass the fresh test is solved with FreshIterations(); an island with
// any other body in it gets the world's full count. Islands are gathered into batches of one kind
// each (Bullet solves small islands together, to save its set-up per call).
//   Why 4: a packed heap 5 pieces deep rests entirely after its first step from 3 iterations on (at
// 2 some pieces need a second step); one 8 deep settles by 3.7 mm at 4, by 0.8 mm at 10 and by 7 mm
// at 3. Each iteration costs about a twelfth of such a step.
//
// Working memory that follows the need. Bullet's solver keeps its arrays of solver bodies and
// constraints at the largest size a step ever needed: 1.4 MB after the steps of a 3,500-piece fall.
// An array whose capacity stays above ShrinkAbove times the largest use over ShrinkCheckSteps steps
// (and above ShrinkFromBytes) is cut to twice that use at the check. Steady stepping never
// reallocates, since a cut array still holds twice what the steps before needed. The window is
// long (10 s) because a fight uses the arrays in bursts: with a 2 s window they were cut and grown
// again several times a minute, and the holes that left in the heap raised its peak.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

class btCollisionWorld;

namespace crumble::host {

class IslandSolver : public btSequentialImpulseConstraintSolver {
 public:
  /// Whether a body has just started moving, so that an island of such bodies may be solved with
  /// fewer iterations.
  using FreshTest = bool (*)(const btCollisionObject& body);
  explicit IslandSolver(FreshTest isFresh);

  /// Iterations for an island of fresh bodies (the world's solver info sets the full count, and
  /// caps this one). [Limit: >= 1]
  static constexpr int DefaultFreshIterations = 4;
  int FreshIterations() const { return freshIterations_; }
  void SetFreshIterations(int iterations) { freshIterations_ = std::max(1, iterations); }
  /// How often the arrays are compared with their use, and how far above it they may stay.
  static constexpr int ShrinkCheckSteps = 500;
  static constexpr size_t ShrinkAbove = 4;
  static constexpr size_t ShrinkFromBytes = size_t(64) * 1024;

  /// Solves the contacts of every awake island of `world` for one step: what Bullet's dynamics world
  /// does in solveConstraints when it has no joints.
  void SolveIslands(btCollisionWorld& world, btSimulationIslandManager& islands, const btContactSolverInfo& info,
                    btIDebugDraw* debugDrawer);

  /// Bodies of the last step solved with FreshIterations(), and with the full count.
  int FreshBodiesLastStep() const { return freshBodiesLastStep_; }
  int FullBodiesLastStep() const { return fullBodiesLastStep_; }
  /// What the solver's working arrays hold, in use or not. [Units: B]
  size_t CapacityBytes() const;

  /// Bullet's hook at the end of each step: the arrays are compared with their use.
  void allSolved(const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

 protected:
  /// Bullet's hook at the end of each group: its use is read before the arrays are emptied.
  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;

 private:
  class Batches;
  // The largest use of one working array since the last check, in elements.
  struct Use {
    size_t bodies = 0, contacts = 0, nonContacts = 0, frictions = 0, rollingFrictions = 0;
    size_t orderContacts = 0, orderNonContacts = 0, orderFrictions = 0, constraintSizes = 0;
  };
  void ShrinkUnused();

  FreshTest isFresh_;
  int freshIterations_ = DefaultFreshIterations;
  Use use_;
  int stepsSinceCheck_ = 0;
  int freshBodies_ = 0, fullBodies_ = 0;  // in the step being solved
  int freshBodiesLastStep_ = 0, fullBodiesLastStep_ = 0;
  // The batches being gathered, kept from step to step.
  std::vector<btCollisionObject*> freshBatchBodies_, fullBatchBodies_;
  std::vector<btPersistentManifold*> freshBatchManifolds_, fullBatchManifolds_;
};

}  // namespace crumble::host
