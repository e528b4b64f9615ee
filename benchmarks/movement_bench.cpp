// The movement capsules' share of a physics step: sixteen capsules walking among 30,000 voxel boxes,
// against the same world without them, measured in the same run.
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench.h"
#include "host/engine.h"
#include "host/physics/character_movement.h"
#include "host/physics/physics_object.h"
#include "host/physics/physics_scene.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble::bench {
namespace {

constexpr float Voxel = 0.1f;
constexpr float FixedStep = 0.02f;
constexpr int Capsules = 16;
// Thirty structures of 10 × 10 × 10 voxel boxes in a 6 × 5 grid, 1.5 m of street between them.
constexpr int StructureEdge = 10, StructuresX = 6, StructuresZ = 5;
constexpr float Spacing = StructureEdge * Voxel + 1.5f;

struct MovementWorld {
  host::Engine engine;
  std::vector<std::unique_ptr<host::PhysicsObject>> boxes;
  std::vector<host::CharacterMovement*> walkers;
  std::mt19937 random{11};

  explicit MovementWorld(bool withCapsules) {
    host::PhysicsWorld& world = host::PhysicsScene::Of(engine).World();
    auto add = [&](Vec3 centre, Vec3 size) {
      auto box = std::make_unique<host::PhysicsObject>();
      host::ShapeDesc shape;
      shape.size = size;
      box->SetShape(shape);
      box->SetLayer(6);
      box->SetPose(centre, Quat(1, 0, 0, 0));
      world.Add(*box);
      boxes.push_back(std::move(box));
    };
    add(Vec3(0, -0.5f, 0), Vec3(60, 1, 60));
    for (int sx = 0; sx < StructuresX; ++sx)
      for (int sz = 0; sz < StructuresZ; ++sz)
        for (int x = 0; x < StructureEdge; ++x)
          for (int y = 0; y < StructureEdge; ++y)
            for (int z = 0; z < StructureEdge; ++z)
              add(Vec3(sx * Spacing + (x + 0.5f) * Voxel, (y + 0.5f) * Voxel, sz * Spacing + (z + 0.5f) * Voxel),
                  Vec3(Voxel));
    if (!withCapsules) return;
    for (int i = 0; i < Capsules; ++i) {
      host::SceneObject* o = engine.CreateObject("Walker");
      o->SetLayer(8);
      // In the streets between the structures.
      int column = i % 4 + 1, row = i / 4 + 1;
      o->GetTransform().SetPosition(Vec3(float(column) * Spacing - 0.75f, 0, float(row) * Spacing - 0.75f));
      auto* m = o->AddComponent<host::CharacterMovement>();
      m->SetRadius(0.125f);
      m->SetHeight(0.125f);
      m->BlockingLayers = host::LayerBit(0) | host::LayerBit(6);
      walkers.push_back(m);
    }
  }

  void Steer() {
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    for (host::CharacterMovement* m : walkers) {
      float a = angle(random);
      m->SetMovementDirection(Vec3(std::sin(a), 0, std::cos(a)));
    }
  }

  /// The mean of `steps` frames of exactly one fixed step each, in milliseconds; new headings
  /// every second so the capsules meet walls, corners and each other's streets.
  double MeanStepMs(int steps) {
    double total = 0;
    for (int i = 0; i < steps; ++i) {
      if (i % 50 == 0) Steer();
      auto begin = std::chrono::steady_clock::now();
      engine.RunFrame(FixedStep);
      total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    return total / steps;
  }
};

CRUMBLE_BENCHMARK("movement capsules") {
  MovementWorld without(false);
  MovementWorld with(true);
  // Settle the broadphase and the capsules on the ground first.
  without.MeanStepMs(20);
  with.MeanStepMs(20);
  double baseline = 0, measured = 0;
  for (int round = 0; round < 3; ++round) {  // interleaved, so both see the same machine
    baseline += without.MeanStepMs(100) / 3;
    measured += with.MeanStepMs(100) / 3;
  }
  PrintAgainst("movement physics step with 16 capsules among 30000 voxel boxes", measured, baseline, "ms");
  Print("movement cost of 16 capsules per step", measured - baseline, "ms");
}

}  // namespace
}  // namespace crumble::bench
