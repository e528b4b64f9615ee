// A seeded run is the same run: the same seed gives the same bodies, voxel meshes and physics
// bodies, frame for frame, with one job worker or eight, and from one run to the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "character/voxel_character.h"
#include "host/engine.h"
#include "host/jobs.h"
#include "host/mesh.h"
#include "host/physics/rigid_body.h"
#include "host/transform.h"
#include "scenario/game_run.h"
#include "voxels/voxel_mesh.h"

namespace crumble {
namespace {

/// FNV-1a over the bytes of what a run shows.
class StateHash {
 public:
  void Add(std::span<const std::byte> bytes) {
    for (std::byte b : bytes) value_ = (value_ ^ uint64_t(b)) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& plain) {
    Add(std::as_bytes(std::span(&plain, 1)));
  }
  void Add(Vec3 v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 14695981039346656037ull;
};

uint64_t HashOfTheWorld(host::Engine& engine) {
  StateHash hash;
  for (VoxelCharacter* body : engine.FindObjectsOfType<VoxelCharacter>()) {
    hash.Add(body->GetTransform().Position());
    hash.Add(body->Points);
    hash.Add(body->Kills);
    hash.Add(body->EvolutionStep());
  }
  int meshes = 0;
  for (VoxelMesh* mesh : engine.FindObjectsOfType<VoxelMesh>()) {
    ++meshes;
    hash.Add(mesh->GetTransform().Position());
    hash.Add(mesh->VoxelsCount());
    hash.Add(mesh->LiveQuadCount());
    // What is drawn: the quad list (the renderable mesh holds no vertices headless) and the
    // renderable mesh's indices.
    if (mesh->IsInitialized()) hash.Add(std::as_bytes(mesh->Quads()));
    if (const auto& drawn = mesh->GetMesh()) hash.Add(drawn->IndexBytes());
  }
  hash.Add(meshes);
  for (host::RigidBody* body : engine.FindObjectsOfType<host::RigidBody>()) {
    hash.Add(body->GetTransform().Position());
    Quat q = body->GetTransform().Rotation();
    hash.Add(Vec3(q.x, q.y, q.z));
    hash.Add(q.w);
  }
  return hash.Value();
}

/// The hashes of a seeded headless run of the first level, every 60 frames of 1,200.
std::vector<uint64_t> SeededRun(uint64_t seed, int workers) {
  host::SetJobWorkerCount(workers);
  std::vector<uint64_t> hashes;
  {
    host::EngineOptions options = testing::GameContentOptions();
    options.seed = seed;
    host::Engine engine(options);
    engine.Startup();
    auto* controller = engine.FindObjectOfType<GameplayController>();
    if (!controller) throw std::logic_error("the first scene has no gameplay controller");
    controller->CurrentAction = controller->StartRoutine(controller->LoadLevel("level1"));
    for (int frame = 1; frame <= 1200; ++frame) {
      engine.RunFrame();
      if (frame % 60 == 0) hashes.push_back(HashOfTheWorld(engine));
    }
  }
  host::SetJobWorkerCount(0);
  return hashes;
}

TEST(DeterminismTest, TheSameSeedGivesTheSameRunWithOneOrEightWorkersAndAgain) {
  std::vector<uint64_t> one = SeededRun(17, 1);
  std::vector<uint64_t> eight = SeededRun(17, 8);
  std::vector<uint64_t> again = SeededRun(17, 8);
  ASSERT_EQ(one.size(), 20u);
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i], eight[i]) << "frame " << (i + 1) * 60 << ": one worker and eight differ";
    EXPECT_EQ(eight[i], again[i]) << "frame " << (i + 1) * 60 << ": two runs differ";
  }
  // The hash sees the world: another seed plays another game.
  EXPECT_NE(SeededRun(18, 8).back(), one.back());
}

}  // namespace
}  // namespace crumble
