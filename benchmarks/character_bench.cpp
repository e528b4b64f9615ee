// Body figures: one attack on a large structure (the attack itself and the worst frame of the
// island search that follows), and eight bodies gathering from a field of falling pieces (the
// gathering, flight and fade work of a frame). Shares are of a 16.7 ms frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "character/voxel_character.h"
#include "control/character_controller_ai.h"
#include "host/asset_store.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "host/object_template.h"
#include "host/physics/box_collider.h"
#include "host/physics/layer_matrix.h"
#include "host/physics/rigid_body.h"
#include "host/physics/sphere_collider.h"
#include "physics/destruction_helper.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_colliders_pool.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_mesh_asset.h"

namespace crumble::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

host::EngineOptions Options() {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  return options;
}

void MakePool(host::Engine& engine) {
  auto* pool = engine.CreateObject("Voxels colliders pool")->AddComponent<VoxelCollidersPool>();
  SingletonVoxelCollidersPool::SetPool(pool);
}

struct Structure {
  VoxelMesh* mesh = nullptr;
  VoxelMeshCollider* builder = nullptr;
};

/// A block of voxels standing on the ground with every voxel's box built before the first frame.
Structure MakeStructure(host::Engine& engine, Vec3i size, float voxelSize, Vec3 position) {
  auto asset = std::make_shared<VoxelMeshAsset>();
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x)
      for (int z = 0; z < size.z; ++z)
        asset->GetVoxelData().insert({Vec3i(x, y, z), VoxelData{Rgba(0.6f, 0.5f, 0.4f, 1.0f), 1.0f}});
  host::SceneObject* o = engine.CreateObject("Structure");
  o->SetActive(false);
  o->GetTransform().SetPosition(position);
  o->AddComponent<host::MeshFilter>();
  o->AddComponent<host::MeshRenderer>();
  Structure s;
  s.mesh = o->AddComponent<VoxelMesh>();
  s.mesh->voxelSize = voxelSize;
  s.mesh->meshAsset = asset;
  s.builder = o->AddComponent<VoxelMeshCollider>();
  s.builder->voxelMesh.Reset(s.mesh);
  s.builder->CollidersGenerationSteps = 1;
  o->SetActive(true);
  return s;
}

std::vector<std::shared_ptr<VoxelCharacterData>> Stages(host::Engine& engine) {
  std::vector<std::shared_ptr<VoxelCharacterData>> stages;
  stages.reserve(6);
  for (int i = 0; i < 6; ++i)
    stages.push_back(engine.Assets().Load<VoxelCharacterData>("stages/body_stage_" + std::to_string(i) + ".json"));
  return stages;
}

/// A participant built as the body template lays it out (without its animation and prediction).
VoxelCharacter* MakeBody(host::Engine& engine, Vec3 position, std::shared_ptr<host::ObjectTemplate> flight) {
  host::SceneObject* root = engine.CreateObject("Body");
  root->GetTransform().SetPosition(position);
  auto* controller = root->AddComponent<CharacterControllerAi>();
  host::SceneObject* bodyObject = engine.CreateObject("Voxel Body", root);
  bodyObject->GetTransform().SetLocalPosition(Vec3(0.0f, 0.1875f, 0.0f));
  host::SceneObject* cube = engine.CreateObject("Inner Cube", bodyObject);
  cube->AddComponent<host::MeshFilter>();
  auto* cubeRenderer = cube->AddComponent<host::MeshRenderer>();
  host::SceneObject* shell = engine.CreateObject("Shell", bodyObject);
  shell->AddComponent<host::MeshFilter>();
  shell->AddComponent<host::MeshRenderer>();
  auto* body = bodyObject->AddComponent<VoxelCharacter>();
  body->innerCube.Reset(&cube->GetTransform());
  body->innerCubeRenderer.Reset(cubeRenderer);
  body->voxelsRenderer.Reset(shell->AddComponent<VoxelMesh>());
  body->flyingVoxelsTemplate = std::move(flight);
  body->evolutionStages = Stages(engine);
  body->ConsumeRadiusFactor = 4.0f;
  body->ConsumeTimeRange = Vec2(0.35f, 0.6f);
  body->ColorChangeTimeRange = Vec2(0.3f, 0.6f);
  body->SearchMask = host::LayerBit(7);
  body->ScanBufferSize = 24;
  controller->VoxelCharacter.Reset(body);
  return body;
}

// One attack of a body against a 30,000-voxel block (50 × 20 × 30 voxels of 0.1), cutting into it
// at the ground; then the frames of the island search that follows.
CRUMBLE_BENCHMARK("character: voxel attack on 30000 voxels") {
  host::Engine engine(Options());
  DestructionHelper::Clear();
  MakePool(engine);
  Structure block = MakeStructure(engine, Vec3i(50, 20, 30), 0.1f, Vec3(-2.5f, 0.05f, 0.3f));
  host::SceneObject* attacker = engine.CreateObject("Attacker");
  auto* helper = attacker->AddComponent<DestructionHelper>();
  helper->StaticVoxelsMask = host::LayerBit(6);
  helper->CharactersMask = host::LayerBit(8);
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  // The block took every box the pool had made; in steady play pieces reuse released boxes, so the
  // pool is topped up first (box creation is not part of an attack's cost).
  std::vector<VoxelCollider*> spare;
  spare.reserve(6000);
  for (int i = 0; i < 6000; ++i) spare.push_back(&SingletonVoxelCollidersPool::Pool()->Pop());
  for (VoxelCollider* box : spare) SingletonVoxelCollidersPool::Pool()->Release(box);

  // Frames with nothing to search, for comparison.
  std::vector<double> quiet;
  for (int i = 0; i < 30; ++i) {
    auto begin = Clock::now();
    engine.RunFrame();
    quiet.push_back(Milliseconds(Clock::now() - begin));
  }
  std::sort(quiet.begin(), quiet.end());
  double quietFrame = quiet[quiet.size() / 2];

  // A body of stage 2 (CharacterSize 1, voxel 0.25) attacking with radius 1.55: about 5,000 voxels.
  auto begin = Clock::now();
  bool hit = helper->DestroyInRadius(Vec3(0.0f, 0.5f, 0.0f), 0.25f, 1.55f, false);
  double attack = Milliseconds(Clock::now() - begin);
  KeepAlive(hit);
  int broken = 30000 - block.mesh->VoxelsCount() + int(block.builder->DetachedColliders().size());

  double worst = 0.0;
  int frames = 0;
  while (DestructionHelper::IsCurrentlyDetaching(block.mesh) && frames < 600) {
    auto frameBegin = Clock::now();
    engine.RunFrame();
    worst = std::max(worst, Milliseconds(Clock::now() - frameBegin));
    ++frames;
  }
  Print("character: attack breaking " + std::to_string(broken) + " of 30000 voxels", attack, "ms");
  Print("character: attack, share of a 16.7 ms frame", attack / FrameMilliseconds, "frames");
  PrintAgainst("character: worst frame of the island search", worst, quietFrame, "ms");
  Print("character: worst island-search frame, share of a 16.7 ms frame", worst / FrameMilliseconds, "frames");
  Print("character: frames until the first island callback", frames, "frames");

  // Attacks of a first-stage body (CharacterSize 0.25, voxel 0.125, radius 0.375) at 21 fresh
  // places along the block's face: the median.
  std::vector<double> small;
  int smallBroken = 0;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 3; ++j) {
      int before = block.mesh->VoxelsCount() - int(block.builder->DetachedColliders().size());
      auto smallBegin = Clock::now();
      KeepAlive(
          helper->DestroyInRadius(Vec3(-2.4f + 0.8f * float(i), 0.3f + 0.6f * float(j), 0.1f), 0.125f, 0.375f, false));
      small.push_back(Milliseconds(Clock::now() - smallBegin));
      smallBroken += before - (block.mesh->VoxelsCount() - int(block.builder->DetachedColliders().size()));
    }
  std::sort(small.begin(), small.end());
  Print("character: first-stage attack (" + std::to_string(smallBroken / 21) + " voxels on average), median",
        small[small.size() / 2], "ms");
  Print("character: first-stage attack, share of a 16.7 ms frame", small[small.size() / 2] / FrameMilliseconds,
        "frames");
}

// Eight bodies in a ring among 2,000 falling pieces (voxels of 0.125 knocked loose above them);
// each frame times the bodies' own work: the scan and claim, the flights and the fades.
CRUMBLE_BENCHMARK("character: eight bodies gathering 2000 pieces") {
  host::Engine engine(Options());
  DestructionHelper::Clear();
  MakePool(engine);
  host::SceneObject* ground = engine.CreateObject("Ground");
  auto* floor = ground->AddComponent<host::BoxCollider>();
  floor->SetSize(Vec3(40.0f, 1.0f, 40.0f));
  floor->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
  Structure cloud = MakeStructure(engine, Vec3i(20, 5, 20), 0.125f, Vec3(-1.25f, 0.5f, -1.25f));
  auto flight = engine.Assets().Load<host::ObjectTemplate>("templates/flight_voxels.json");
  std::vector<VoxelCharacter*> bodies;
  for (int i = 0; i < 8; ++i) {
    float angle = float(i) * 6.2831853f / 8.0f;
    bodies.push_back(MakeBody(engine, Vec3(std::cos(angle) * 1.4f, 0.0f, std::sin(angle) * 1.4f), flight));
  }
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  std::vector<Vec3i> all;
  cloud.mesh->GetStaticVoxels(all);
  cloud.builder->DetachVoxels(all, nullptr, 1.0f, {});
  // The engine no longer runs the bodies: each frame they are run here, timed.
  for (VoxelCharacter* b : bodies) b->SetEnabled(false);

  std::vector<double> samples;
  for (int frame = 0; frame < 300; ++frame) {
    engine.RunFrame();
    auto begin = Clock::now();
    for (VoxelCharacter* b : bodies) b->Update();
    samples.push_back(Milliseconds(Clock::now() - begin));
  }
  int points = 0;
  for (VoxelCharacter* b : bodies) points += b->Points;
  double mean = 0.0;
  for (double s : samples) mean += s;
  mean /= double(samples.size());
  double worst = *std::max_element(samples.begin(), samples.end());
  Print("character: gathering, flights and fades of 8 bodies, mean per frame", mean, "ms");
  Print("character: gathering, flights and fades, mean share of a frame", mean / FrameMilliseconds, "frames");
  Print("character: gathering, flights and fades, worst frame", worst, "ms");
  Print("character: points gathered by the 8 bodies in 300 frames", points, "points");
}

}  // namespace
}  // namespace crumble::bench
