// Physics figures: overlap queries among voxel boxes, fixed steps with falling pieces, the box
// pool's warm-up and the detachment of voxels. Each is printed beside a straightforward Bullet
// set-up measured in the same run where the issue names one.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "host/physics/box_collider.h"
#include "host/physics/island_solver.h"
#include "host/physics/physics_scene.h"
#include "host/physics/physics_world.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_colliders_pool.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_mesh_asset.h"

namespace crumble::bench {
namespace {

using host::Motion;
using host::PhysicsObject;
using host::PhysicsWorld;
using host::ShapeDesc;

constexpr float Voxel = 0.1f;
constexpr float FixedStep = 0.02f;
// The structure: 25 × 16 × 25 = 10,000 voxel boxes of 0.1 m, standing on the ground at the origin.
constexpr int SizeX = 25, SizeY = 16, SizeZ = 25;

Vec3 VoxelCentre(int x, int y, int z) {
  constexpr int MiddleX = SizeX / 2, MiddleZ = SizeZ / 2;  // whole voxels: the block sits on the grid
  return Vec3(float(x - MiddleX) * Voxel, (float(y) + 0.5f) * Voxel, float(z - MiddleZ) * Voxel);
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Where the falling pieces start: a grid 2 m above the structure's top, wider than the structure so
// that about a quarter land on it and the rest on the ground, with a little random drift.
struct PieceStart {
  Vec3 position;
  Vec3 velocity;
};
std::vector<PieceStart> PieceStarts(int count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> drift(-0.3f, 0.3f);
  std::vector<PieceStart> starts;
  for (int i = 0; int(starts.size()) < count; ++i) {
    int layer = i / 625, cell = i % 625;
    int column = cell % 25, row = cell / 25;
    Vec3 p(float(column - 12) * 0.2f, SizeY * Voxel + 2.0f + layer * 0.25f, float(row - 12) * 0.2f);
    starts.push_back({p, Vec3(drift(random), 0.0f, drift(random))});
  }
  return starts;
}

// --- The two set-ups ---------------------------------------------------------------------------

class SetUp {
 public:
  virtual ~SetUp() = default;
  virtual void AddStatic(Vec3 centre) = 0;
  virtual void AddGround() = 0;
  virtual void AddPiece(const PieceStart& start) = 0;
  virtual void Step() = 0;
  virtual int Sleeping() const = 0;
  virtual int Pairs() const = 0;
};

// Ours: the game's physics world, boxes as the voxel colliders make them.
class OurSetUp : public SetUp {
 public:
  // Every piece moves from its first step, as in the set-ups it is compared with (the staggered
  // start is measured on its own below).
  OurSetUp() { world.SetActivationsPerStep(1 << 30); }
  void AddStatic(Vec3 centre) override { Add(centre, Vec3(Voxel), Motion::Fixed); }
  void AddGround() override { Add(Vec3(0, -0.5f, 0), Vec3(40, 1, 40), Motion::Fixed); }
  void AddPiece(const PieceStart& start) override {
    PhysicsObject& o = Add(start.position, Vec3(Voxel), Motion::Simulated);
    o.SetFreezeRotation(true, false, true);  // as the pool's boxes are
    o.SetVelocity(start.velocity);
  }
  void Step() override { world.Step(FixedStep); }
  int Sleeping() const override { return world.SleepingCount(); }
  int Pairs() const override { return world.PairCount(); }

  PhysicsObject& Add(Vec3 centre, Vec3 size, Motion motion) {
    auto o = std::make_unique<PhysicsObject>();
    ShapeDesc shape;
    shape.size = size;
    o->SetShape(shape);
    o->SetMotion(motion);
    o->SetPose(centre, Quat(1, 0, 0, 0));
    world.Add(*o);
    objects.push_back(std::move(o));
    return *objects.back();
  }

  PhysicsWorld world;
  std::vector<std::unique_ptr<PhysicsObject>> objects;  // destroyed before the world: declared after
};

// Straightforward: every box a Bullet rigid body in a default world, default sleeping. As it comes,
// a box is sized by scaling a unit box (so Bullet's default 0.04 m margin stays) and every step
// updates the bounds of every object. Tuned, as someone who knows Bullet would set it up: boxes of
// the voxel's size with a margin fitted to it (a twentieth of the edge), and only the bounds of
// moving objects updated (setForceUpdateAllAabbs(false)).
class StraightforwardSetUp : public SetUp {
 public:
  explicit StraightforwardSetUp(bool tuned = false)
      : dispatcher(&configuration),
        world(&dispatcher, &broadphase, &solver, &configuration),
        unitBox(tuned ? btVector3(Voxel / 2, Voxel / 2, Voxel / 2) : btVector3(0.5f, 0.5f, 0.5f)),
        ground(btVector3(20, 0.5f, 20)) {
    if (tuned) {
      unitBox.setMargin(Voxel / 20);
      world.setForceUpdateAllAabbs(false);
    } else {
      unitBox.setLocalScaling(btVector3(Voxel, Voxel, Voxel));
    }
    world.setGravity(btVector3(0, -9.81f, 0));
  }
  ~StraightforwardSetUp() override {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  void AddStatic(Vec3 c) override { Add(unitBox, c, 0.0f); }
  void AddGround() override { Add(ground, Vec3(0, -0.5f, 0), 0.0f); }
  void AddPiece(const PieceStart& start) override {
    btRigidBody& b = Add(unitBox, start.position, 1.0f);
    b.setAngularFactor(btVector3(0, 1, 0));
    b.setLinearVelocity(btVector3(start.velocity.x, start.velocity.y, start.velocity.z));
  }
  void Step() override { world.stepSimulation(FixedStep, 0); }
  int Sleeping() const override {
    int n = 0;
    for (auto& b : bodies) n += (!b->isStaticObject() && b->getActivationState() == ISLAND_SLEEPING) ? 1 : 0;
    return n;
  }
  int Pairs() const override { return broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }

  btRigidBody& Add(btCollisionShape& shape, Vec3 c, float mass) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(c.x, c.y, c.z));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    return *bodies.back();
  }

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btBoxShape unitBox;
  btBoxShape ground;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BuildStructure(SetUp& setUp) {
  setUp.AddGround();
  for (int x = 0; x < SizeX; ++x)
    for (int y = 0; y < SizeY; ++y)
      for (int z = 0; z < SizeZ; ++z) setUp.AddStatic(VoxelCentre(x, y, z));
}

struct StepFigures {
  double airMs = 0;
  double restMs = 0;
  int sleeping = 0;
  int pairs = 0;
};

// The mean step in the air (ten steps after three of set-up: the pieces fall for about fifteen
// before they reach the structure) and at rest (fifty steps after eight seconds of settling).
StepFigures MeasureSteps(SetUp& setUp, int pieces) {
  BuildStructure(setUp);
  for (const PieceStart& s : PieceStarts(pieces)) setUp.AddPiece(s);
  // The first steps pair everything new and move the unmoved boxes to the broadphase's fixed set:
  // not steps of play.
  for (int i = 0; i < 3; ++i) setUp.Step();
  StepFigures f;
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) setUp.Step();
  f.airMs = Milliseconds(std::chrono::steady_clock::now() - begin) / 10;
  for (int i = 0; i < 400; ++i) setUp.Step();
  begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) setUp.Step();
  f.restMs = Milliseconds(std::chrono::steady_clock::now() - begin) / 50;
  f.sleeping = setUp.Sleeping();
  f.pairs = setUp.Pairs();
  return f;
}

CRUMBLE_BENCHMARK("physics step") {
  for (int pieces : {0, 500, 2000}) {
    OurSetUp ours;
    StepFigures o = MeasureSteps(ours, pieces);
    StraightforwardSetUp plain;
    StepFigures p = MeasureSteps(plain, pieces);
    StraightforwardSetUp tunedSetUp(true);
    StepFigures t = MeasureSteps(tunedSetUp, pieces);
    std::string name = "physics step, 10000 static boxes, " + std::to_string(pieces) + " falling boxes";
    const std::string tuned = " (baseline: tuned Bullet)";
    if (pieces == 0) {
      PrintAgainst(name, o.restMs, p.restMs, "ms");
      PrintAgainst(name + tuned, o.restMs, t.restMs, "ms");
      continue;
    }
    PrintAgainst(name + " in the air" + tuned, o.airMs, t.airMs, "ms");
    PrintAgainst(name + " at rest" + tuned, o.restMs, t.restMs, "ms");
    PrintAgainst(name + " in the air", o.airMs, p.airMs, "ms");
    PrintAgainst(name + " at rest", o.restMs, p.restMs, "ms");
    PrintAgainst(name + " at rest, share of a 16.7 ms frame", 100.0 * o.restMs / FrameMilliseconds,
                 100.0 * p.restMs / FrameMilliseconds, "%");
    PrintAgainst(name + " at rest, asleep", 100.0 * o.sleeping / pieces, 100.0 * p.sleeping / pieces, "%");
    PrintAgainst(name + " at rest, broadphase pairs per piece", double(o.pairs) / pieces, double(p.pairs) / pieces,
                 "pairs");
  }
}

// --- Overlap sphere ------------------------------------------------------------------------------

// Bullet's own way: a sphere object run through contactTest, keeping each object with a contact.
struct ContactCollector : btCollisionWorld::ContactResultCallback {
  std::set<const btCollisionObject*> hits;
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Bullet also reports points within its contact threshold; only touching counts.
    if (point.getDistance() <= 0) hits.insert(b->getCollisionObject());
    return 0;
  }
};

CRUMBLE_BENCHMARK("physics overlap sphere") {
  OurSetUp setUp;
  for (int x = 0; x < SizeX; ++x)
    for (int y = 0; y < SizeY; ++y)
      for (int z = 0; z < SizeZ; ++z) setUp.AddStatic(VoxelCentre(x, y, z));
  setUp.Step();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> ux(-1.0f, 1.0f), uy(0.3f, 1.3f);
  std::vector<Vec3> centres;
  centres.reserve(200);
  for (int i = 0; i < 200; ++i) centres.push_back(Vec3(ux(random), uy(random), ux(random)));

  std::vector<PhysicsObject*> found;
  found.reserve(1024);
  size_t ourHits = 0;
  double ours = MedianSeconds(9, [&] {
    ourHits = 0;
    for (Vec3 c : centres) ourHits += size_t(setUp.world.OverlapSphere(c, 0.5f, host::AllLayers, found));
  });

  btSphereShape sphere(0.5f);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  size_t theirHits = 0;
  double theirs = MedianSeconds(9, [&] {
    theirHits = 0;
    for (Vec3 c : centres) {
      probe.getWorldTransform().setOrigin(btVector3(c.x, c.y, c.z));
      ContactCollector collector;
      setUp.world.Bullet().contactTest(&probe, collector);
      theirHits += collector.hits.size();
    }
  });
  double n = double(centres.size());
  PrintAgainst("physics overlap sphere r=0.5 among 10000 static boxes", ours / n * 1e6, theirs / n * 1e6, "us");
  PrintAgainst("physics overlap sphere r=0.5, boxes found per query", double(ourHits) / n, double(theirHits) / n,
               "boxes");
}

// --- The pool and the collider builder -------------------------------------------------------------

host::EngineOptions ContentOptions() {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  return options;
}

// The warm-up as the game runs it: boxes from the "Voxel Collider" template, 1,020 before the first
// frame and 20 a frame, until 10,000 exist. Then a big moment takes 3,500 boxes at once (a tower
// knocked loose): what the queue lacks is made on the spot, in that frame.
CRUMBLE_BENCHMARK("physics pool warm-up") {
  host::Engine engine(ContentOptions());
  SingletonVoxelCollidersPool::Init();
  VoxelCollidersPool& pool = *SingletonVoxelCollidersPool::Pool();
  double longest = 0.0, total = 0.0;
  int frames = 0;
  while (pool.AllocatedCount() <= VoxelCollidersPool::WarmUpLimit) {
    auto begin = std::chrono::steady_clock::now();
    engine.RunFrame();
    double ms = Milliseconds(std::chrono::steady_clock::now() - begin);
    longest = std::max(longest, ms);
    total += ms;
    ++frames;
  }
  std::string warmUp = "physics pool warm-up to " + std::to_string(pool.AllocatedCount()) + " boxes";
  Print(warmUp + ", longest frame", longest, "ms");
  Print(warmUp + ", longest frame, share of a 16.7 ms frame", 100.0 * longest / FrameMilliseconds, "%");
  Print(warmUp + ", frames", frames, "frames");
  Print(warmUp + ", mean frame", total / frames, "ms");

  constexpr int BigMoment = 3500;
  int queued = pool.QueuedCount();
  std::vector<VoxelCollider*> taken;
  taken.reserve(BigMoment);
  auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < BigMoment; ++i) taken.push_back(&pool.Pop());
  double popMs = Milliseconds(std::chrono::steady_clock::now() - begin);
  Print("physics pool: 3500 boxes taken at once from " + std::to_string(queued) + " queued, the rest made on the spot",
        popMs, "ms");
  for (VoxelCollider* box : taken) pool.Release(box);
}

// DetachVoxels of 500 voxels of a 30,000-voxel structure that has all its attached boxes: 500
// attached boxes out of the structure's set, 500 falling boxes out of the pool. Seven such
// detachments, then the frames in which the 3,500 packed pieces start to fall: with the world's
// staggered start (ActivationsPerStep a step) against every piece starting in the same step. The
// pieces lie on the rest of the structure: they settle where they are, packed, and the solver works
// on the contacts of those still moving until each has come to rest, so the longest of the 120
// frames after the first is the heap's worst. A third run starts every piece at once and lets none
// rest on its own: the heap is solved whole until all of it sleeps together, as Bullet sleeps it.
// A fourth solves the islands of fresh pieces with the full iteration count, as all others are.
struct DetachRun {
  double detachMs = 0;
  double firstFrameMs = 0;     // the first frame with a physics step after the detachments
  double longestAfterMs = 0;   // the longest of the 120 frames after it
  double medianAfterMs = 0;    // their median
  double solverPeakBytes = 0;  // the solver's working arrays at their largest over those frames
  double solverCalmBytes = 0;  // the same after 25 s more, at rest: two of its checks
};

host::IslandSolver& SolverOf(host::PhysicsWorld& world) {
  return dynamic_cast<host::IslandSolver&>(*world.Bullet().getConstraintSolver());
}

// freshIterations: the iterations for islands of fresh pieces; 0 leaves the solver's own.
DetachRun RunDetachments(int activationsPerStep, int restSteps, int freshIterations = 0) {
  constexpr int X = 50, Y = 20, Z = 30;
  host::Engine engine(ContentOptions());
  SingletonVoxelCollidersPool::Init();
  auto asset = std::make_shared<VoxelMeshAsset>();
  for (int x = 0; x < X; ++x)
    for (int y = 0; y < Y; ++y)
      for (int z = 0; z < Z; ++z) asset->GetVoxelData()[Vec3i(x, y, z)] = VoxelData(Rgba(0.7f, 0.6f, 0.5f, 1), 1.0f);
  host::SceneObject* object = engine.CreateObject("Structure");
  object->SetActive(false);
  object->AddComponent<host::MeshFilter>();
  object->AddComponent<host::MeshRenderer>();
  auto* mesh = object->AddComponent<VoxelMesh>();
  mesh->meshAsset = asset;
  mesh->voxelSize = Voxel;
  auto* builder = object->AddComponent<VoxelMeshCollider>();
  builder->voxelMesh.Reset(mesh);
  builder->CollidersGenerationSteps = 1;
  object->SetActive(true);
  engine.RunFrame();  // before the first frame: every voxel gets its attached box
  // The ground the pieces fall on.
  host::SceneObject* ground = engine.CreateObject("Ground");
  ground->GetTransform().SetPosition(Vec3(0, -0.5f, 0));
  ground->AddComponent<host::BoxCollider>()->SetSize(Vec3(40, 1, 40));
  host::PhysicsWorld& world = host::PhysicsScene::Of(engine).World();
  world.SetActivationsPerStep(activationsPerStep);
  world.SetRestSteps(restSteps);
  if (freshIterations > 0) SolverOf(world).SetFreshIterations(freshIterations);

  // Each repetition knocks loose a fresh 10 × 5 × 10 corner of the top: 500 voxels.
  int repetition = 0;
  std::vector<Vec3i> voxels;
  std::vector<VoxelCollider*> result;
  DetachRun run;
  run.detachMs = 1e3 * MedianSeconds(
                           7, [&] { builder->DetachVoxels(voxels, &result, 1.0f, {}); },
                           [&] {
                             voxels.clear();
                             result.clear();
                             int x0 = (repetition % 5) * 10, z0 = (repetition / 5) * 10, y0 = Y - 5;
                             for (int x = x0; x < x0 + 10; ++x)
                               for (int y = y0; y < y0 + 5; ++y)
                                 for (int z = z0; z < z0 + 10; ++z) voxels.push_back(Vec3i(x, y, z));
                             ++repetition;
                           });
  // Headless frames of 1/60 s of game time each, whatever they take.
  auto timedFrame = [&] {
    auto begin = std::chrono::steady_clock::now();
    engine.RunFrame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  };
  float stepsBefore = engine.GetClock().FixedTime();
  do {
    run.firstFrameMs = timedFrame();
  } while (engine.GetClock().FixedTime() == stepsBefore);
  std::vector<double> after(120);
  for (double& ms : after) {
    ms = timedFrame();
    run.solverPeakBytes = std::max(run.solverPeakBytes, double(SolverOf(world).CapacityBytes()));
  }
  run.longestAfterMs = *std::max_element(after.begin(), after.end());
  std::nth_element(after.begin(), after.begin() + 60, after.end());
  run.medianAfterMs = after[60];
  for (int frame = 0; frame < 25 * 60; ++frame) engine.RunFrame();
  run.solverCalmBytes = double(SolverOf(world).CapacityBytes());
  return run;
}

CRUMBLE_BENCHMARK("physics detach voxels") {
  const host::PhysicsWorld defaults;
  DetachRun ours = RunDetachments(defaults.ActivationsPerStep(), defaults.RestSteps());
  DetachRun fullCount = RunDetachments(defaults.ActivationsPerStep(), defaults.RestSteps(),
                                       defaults.Bullet().getSolverInfo().m_numIterations);
  DetachRun together = RunDetachments(1 << 30, defaults.RestSteps());
  DetachRun alone = RunDetachments(1 << 30, 0);
  Print("physics DetachVoxels of 500 voxels of a 30000-voxel structure", ours.detachMs, "ms");
  Print("physics DetachVoxels of 500 voxels, share of a 16.7 ms frame", 100.0 * ours.detachMs / FrameMilliseconds, "%");
  const std::string pieces = "physics 3500 packed pieces knocked loose at once: ";
  const std::string first = pieces + "the frame in which they start to fall";
  const std::string after = pieces + "longest of the 120 frames after it";
  PrintAgainst(first + " (baseline: all start in that step)", ours.firstFrameMs, together.firstFrameMs, "ms");
  const std::string full = " (baseline: fresh pieces solved with the full iteration count)";
  PrintAgainst(first + full, ours.firstFrameMs, fullCount.firstFrameMs, "ms");
  PrintAgainst(after + " (baseline: all start in one step)", ours.longestAfterMs, together.longestAfterMs, "ms");
  PrintAgainst(after + full, ours.longestAfterMs, fullCount.longestAfterMs, "ms");
  PrintAgainst(after + " (baseline: all start in one step, no piece rests before its heap sleeps)", ours.longestAfterMs,
               alone.longestAfterMs, "ms");
  const std::string median = pieces + "median of the 120 frames after it";
  PrintAgainst(median + " (baseline: all start in one step)", ours.medianAfterMs, together.medianAfterMs, "ms");
  PrintAgainst(median + full, ours.medianAfterMs, fullCount.medianAfterMs, "ms");
  PrintAgainst(median + " (baseline: all start in one step, no piece rests before its heap sleeps)", ours.medianAfterMs,
               alone.medianAfterMs, "ms");
  PrintAgainst(pieces + "the solver's working arrays 25 s after the fall (baseline: at their largest in it)",
               ours.solverCalmBytes / 1e3, ours.solverPeakBytes / 1e3, "KB");
}

}  // namespace
}  // namespace crumble::bench
