// The island solver in a physics world: islands of pieces just started in a big moment are solved
// with fewer iterations and still hold, every other island gets the full count, and the working
// arrays come back down after a big moment without reallocating while the stepping is steady.
#include "host/physics/island_solver.h"

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "host/physics/physics_test_support.h"
#include "host/physics/physics_world.h"

namespace crumble::host {
namespace {

constexpr float Step = 0.02f;

using test_support::Box;

std::unique_ptr<PhysicsObject> Piece(Vec3 position) { return Box(position, Vec3(0.1f), Motion::Simulated); }

const IslandSolver& SolverOf(const PhysicsWorld& world) {
  return dynamic_cast<const IslandSolver&>(*world.Bullet().getConstraintSolver());
}

TEST(IslandSolver, OnlyIslandsOfPiecesJustStartedInABigMomentGetFewerIterations) {
  PhysicsWorld world;
  world.SetActivationsPerStep(2);
  auto ground = Box({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  world.Add(*ground);
  // Before the big moment: one piece falling from high up, one just set on the ground.
  auto falling = Piece({3, 3, 0});
  auto below = Piece({0, 0.05f, 0});
  world.Add(*falling);
  world.Add(*below);
  world.Step(Step);
  EXPECT_EQ(SolverOf(world).FreshBodiesLastStep(), 0) << "no big moment: nothing is fresh";
  EXPECT_EQ(SolverOf(world).FullBodiesLastStep(), 2);

  // The big moment: more pieces than start in a step. One lands on `below`, which is not fresh,
  // so their island gets the full count; one starts alone in the air; the third waits its turn.
  auto onBelow = Piece({0, 0.15f, 0});
  auto inTheAir = Piece({1, 1, 0});
  auto waiting = Piece({2, 0.05f, 0});
  for (PhysicsObject* o : {onBelow.get(), inTheAir.get(), waiting.get()}) world.Add(*o);
  ASSERT_EQ(world.WaitingCount(), 1);
  world.Step(Step);
  EXPECT_EQ(SolverOf(world).FreshBodiesLastStep(), 1) << "the piece in the air";
  EXPECT_EQ(SolverOf(world).FullBodiesLastStep(), 3) << "the falling piece, and `below` with what stands on it";

  world.Step(Step);  // `waiting` starts: its first step, the second of the piece in the air
  EXPECT_EQ(SolverOf(world).FreshBodiesLastStep(), 2);
  world.Step(Step);  // the third step of the piece in the air: the full count again
  EXPECT_EQ(SolverOf(world).FreshBodiesLastStep(), 0);
  EXPECT_EQ(SolverOf(world).FullBodiesLastStep(), world.SimulatedCount() - world.RestingCount());
}

TEST(IslandSolver, APackedBlockKnockedLooseInABigMomentRestsWhereItStood) {
  // A 7 × 8 × 7 block of pieces on the ground, all knocked loose at once and started column by
  // column, a hundred a step: each step's island holds whole columns of 8 fresh pieces, the bottom
  // one holding up 7. They rest where they stood, nearly all after their first step. (At 10
  // iterations the block settles by 0.8 mm, at 4 by 3.7 mm; from 3 iterations down by 7 mm and more.)
  PhysicsWorld world;
  auto ground = Box({0, -0.5f, 0}, {10, 1, 10}, Motion::Fixed);
  world.Add(*ground);
  std::vector<std::unique_ptr<PhysicsObject>> pieces;
  for (int x = 0; x < 7; ++x)
    for (int z = 0; z < 7; ++z)
      for (int y = 0; y < 8; ++y) pieces.push_back(Piece(Vec3(x, y + 0.5f, z) * 0.1f));
  std::vector<Vec3> start;
  for (auto& o : pieces) {
    world.Add(*o);
    start.push_back(o->Position());
  }
  int freshSteps = 0;
  for (int step = 0; step < 4; ++step) {
    world.Step(Step);
    freshSteps += SolverOf(world).FreshBodiesLastStep() > 0 ? 1 : 0;
  }
  EXPECT_EQ(freshSteps, 4) << "each step started fresh pieces";
  EXPECT_GE(world.RestingCount(), int(pieces.size()) * 95 / 100) << "after their first step";
  for (int step = 0; step < 4; ++step) world.Step(Step);
  EXPECT_EQ(world.RestingCount(), int(pieces.size()));
  for (size_t i = 0; i < pieces.size(); ++i)
    EXPECT_LT(glm::length(pieces[i]->Position() - start[i]), 0.005f) << "piece " << i;
}

TEST(IslandSolver, WorkingArraysComeBackDownAfterABigMomentAndStayPutWhileSteady) {
  PhysicsWorld world;
  world.SetRestSteps(0);      // what keeps moving is solved every step
  world.SetSleepDelay(1e6f);  // and never sleeps
  auto ground = Box({0, -0.5f, 0}, {40, 1, 40}, Motion::Fixed);
  world.Add(*ground);
  // Steady use: a small stack that stays awake.
  std::vector<std::unique_ptr<PhysicsObject>> stack;
  for (int y = 0; y < 3; ++y) {
    stack.push_back(Piece({-3, 0.05f + 0.1f * float(y), 0}));
    world.Add(*stack.back());
  }
  world.Step(Step);
  // The big moment: a packed block of 10 × 4 × 10 pieces, then the pieces leave the world again.
  std::vector<std::unique_ptr<PhysicsObject>> block;
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 10; ++z) {
        block.push_back(Piece(Vec3(x, y + 0.5f, z) * 0.1f));
        world.Add(*block.back());
      }
  for (int step = 0; step < 10; ++step) world.Step(Step);
  size_t big = SolverOf(world).CapacityBytes();
  for (auto& o : block) world.Remove(*o);

  // Within two checks of the calm, the arrays hold at most a quarter of the big moment's.
  for (int step = 0; step < 2 * IslandSolver::ShrinkCheckSteps; ++step) world.Step(Step);
  size_t calm = SolverOf(world).CapacityBytes();
  EXPECT_LT(calm * 4, big) << "big moment " << big << " B, calm " << calm << " B";
  EXPECT_GT(calm, 0u);
  // Steady stepping afterwards keeps what is left.
  for (int step = 0; step < 3 * IslandSolver::ShrinkCheckSteps; ++step) {
    world.Step(Step);
    ASSERT_EQ(SolverOf(world).CapacityBytes(), calm) << "step " << step;
  }
  EXPECT_EQ(world.SimulatedCount(), 3);
}

}  // namespace
}  // namespace crumble::host
