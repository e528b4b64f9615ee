// The whole frame, as a player feels it: a reference level generated here (a grid of voxel
// structures on a ground, standing in the navigation as a level's structures do, 8 or 16 bodies
// walking through them, a camera that sees it all) run for 3,600 headless frames without drawing.
// For each size it prints the level-load frame (against the same load with the whole navigation
// mesh built in it, as loads once were), the longest frame of the first 300 after it, the median,
// p99 and longest frame of the run, the CPU time per frame of all the process's threads beside the
// wall time, the frames over which the navigation mesh was built, and the peak memory per
// structure voxel.
//
// Memory per voxel is the peak resident set of the run less that of the same run without the
// structures (the same bodies on the same ground for as many frames, the same pool): what the
// voxels add, whatever part of the program holds it. The fixed part is printed on its own line.
//
// The bodies are driven by DriveBodies, one small function, until the pilot and the opponents'
// behaviour trees drive them here (the level has no navigation points or touch input yet).
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ai/navigation_structures.h"
#include "bench.h"
#include "control/character_controller.h"
#include "flow/game_level.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "host/nav/navigation.h"
#include "host/object_template.h"
#include "host/physics/box_collider.h"
#include "host/physics/character_movement.h"
#include "host/physics/rigid_body.h"
#include "host/transform.h"
#include "physics/destruction_helper.h"
#include "physics/voxel_colliders_pool.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_mesh_asset.h"

namespace crumble::bench {
namespace {

constexpr int Frames = 3600;
constexpr int FirstFramesAfterLoad = 300;
constexpr float StructureVoxelSize = 0.1f;
// One structure: a 20 × 25 × 20 block (2 × 2.5 × 2 m) with shafts and pits, about 10,000 voxels.
constexpr int BlockX = 20, BlockY = 25, BlockZ = 20;
constexpr float StructureSpacing = 3.2f;

// --- Process figures -----------------------------------------------------------------------------

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// A field of /proc/self/status in bytes (its value is in kB), 0 when unreadable.
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) * 1024.0;
  return 0.0;
}

/// Starts a new peak of the resident set (Linux: the peak is reset to the current size).
void ResetPeakMemory() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// --- The reference level -------------------------------------------------------------------------

bool IsBlockVoxel(int x, int y, int z, int seed) {
  bool shaft = (x % 7 == 3 && z % 7 == 3) || (y % 8 == 5 && x % 9 == 4);
  bool pit = ((x * 7 + y * 13 + z * 29 + seed * 5) % 31) == 0;
  return !shaft && !pit;
}

int BlockVoxelCount(int seed) {
  int count = 0;
  for (int y = 0; y < BlockY; ++y)
    for (int z = 0; z < BlockZ; ++z)
      for (int x = 0; x < BlockX; ++x) count += IsBlockVoxel(x, y, z, seed) ? 1 : 0;
  return count;
}

std::shared_ptr<VoxelMeshAsset> Block(int seed) {
  auto asset = std::make_shared<VoxelMeshAsset>();
  asset->Name = "Block " + std::to_string(seed);
  for (int y = 0; y < BlockY; ++y)
    for (int z = 0; z < BlockZ; ++z)
      for (int x = 0; x < BlockX; ++x) {
        if (!IsBlockVoxel(x, y, z, seed)) continue;
        Rgba colour(0.45f + 0.02f * float(seed % 10), 0.5f, 0.55f + 0.01f * float(y), 1.0f);
        asset->GetVoxelData()[Vec3i(x, y, z)] = VoxelData(colour, 1.0f);
      }
  return asset;
}

struct Level {
  std::vector<VoxelMesh*> structures;
  std::vector<CharacterController*> bodies;
  int voxels = 0;
  float arenaRadius = 0;
};

/// Structures on a square grid centred on the origin until `voxels` voxels stand, then the bodies
/// on a ring around the middle. Without `structures` the ground, the bodies and the camera are laid
/// out as for those structures, which are left out.
Level BuildLevel(host::Engine& engine, int voxels, int bodies, bool structures) {
  Level level;
  engine.CreateObject("Level")->AddComponent<GameLevel>();
  engine.CreateObject("Navigation")->AddComponent<NavigationStructures>();
  std::vector<std::shared_ptr<VoxelMeshAsset>> assets;
  int blocks = 0;
  for (int placed = 0; placed < voxels; ++blocks) placed += BlockVoxelCount(blocks);
  for (int seed = 0; structures && seed < blocks; ++seed) {
    assets.push_back(Block(seed));
    VoxelDataMap& data = assets.back()->GetVoxelData();
    // The last block stops at the voxel count asked for: its upper layers stay unbuilt.
    while (level.voxels + int(data.size()) > voxels) data.pop_back();
    level.voxels += int(data.size());
  }
  int perRow = int(std::ceil(std::sqrt(double(blocks))));
  float half = 0.5f * float(perRow - 1) * StructureSpacing;
  level.arenaRadius = half + StructureSpacing;
  host::SceneObject* ground = engine.CreateObject("Ground");
  auto* floor = ground->AddComponent<host::BoxCollider>();
  floor->SetSize(Vec3(4.0f * level.arenaRadius + 20.0f, 1.0f, 4.0f * level.arenaRadius + 20.0f));
  floor->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
  for (size_t i = 0; i < assets.size(); ++i) {
    host::SceneObject* object = engine.CreateObject(assets[i]->Name);
    object->SetActive(false);
    object->SetLayer(6);
    int column = int(i) % perRow, row = int(i) / perRow;
    float x = float(column) * StructureSpacing - half, z = float(row) * StructureSpacing - half;
    object->GetTransform().SetPosition(Vec3(x - 1.0f, 0.05f, z - 1.0f));
    object->AddComponent<host::MeshFilter>();
    object->AddComponent<host::MeshRenderer>();
    auto* mesh = object->AddComponent<VoxelMesh>();
    mesh->meshAsset = assets[i];
    mesh->voxelSize = StructureVoxelSize;
    auto* builder = object->AddComponent<VoxelMeshCollider>();
    builder->voxelMesh.Reset(mesh);
    builder->DetachedVoxelsLifetiem = 8.0f;
    object->SetActive(true);
    level.structures.push_back(mesh);
  }
  for (int i = 0; i < bodies; ++i) {
    const char* path = i == 0 ? "templates/body_player.json" : "templates/body_opponent.json";
    host::SceneObject* root = host::Instantiate(path);
    float angle = 6.2831853f * float(i) / float(bodies);
    float radius = 0.5f * level.arenaRadius;
    root->GetTransform().SetPosition(Vec3(radius * std::cos(angle), 0.0f, radius * std::sin(angle)));
    level.bodies.push_back(root->GetComponent<CharacterController>());
  }
  // High above the middle, looking down on the whole arena: every structure is visible.
  host::SceneObject* cameraObject = engine.CreateObject("Main Camera");
  cameraObject->GetTransform().SetPosition(Vec3(0.0f, 2.5f * level.arenaRadius + 5.0f, -0.6f * level.arenaRadius));
  cameraObject->GetTransform().SetRotation(EulerDegrees(Vec3(65.0f, 0.0f, 0.0f)));
  cameraObject->AddComponent<host::Camera>()->FieldOfView = 70.0f;
  return level;
}

/// Scripted movement: each body walks its own loop about the middle of the arena at a walking
/// pace, facing where it goes, through whatever stands in its way (its attacks clear the path).
void DriveBodies(std::span<CharacterController* const> bodies, int frame, float arenaRadius) {
  constexpr float Speed = 1.2f;  // [Units: m/s]
  float t = float(frame) / 60.0f;
  for (size_t i = 0; i < bodies.size(); ++i) {
    CharacterController* c = bodies[i];
    if (!c || !c->GameObject().ActiveInHierarchy()) continue;
    float radius = arenaRadius * (0.25f + 0.6f * float(i % 4) / 3.0f);
    float direction = i % 2 ? 1.0f : -1.0f;
    float angle = 6.2831853f * float(i) / float(bodies.size()) + direction * Speed * t / radius;
    Vec3 heading = direction * Vec3(-std::sin(angle), 0.0f, std::cos(angle));
    // Steer back onto the loop when pushed off it.
    Vec3 onLoop(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
    Vec3 position = c->GetTransform().Position();
    Vec3 correction = onLoop - Vec3(position.x, 0.0f, position.z);
    Vec3 velocity = Speed * heading + 0.5f * correction;
    // The player walks with its movement capsule (at its stage's speed, turning where it walks);
    // an opponent's body is pushed along.
    if (auto* movement = c->GameObject().GetComponent<host::CharacterMovement>()) {
      movement->SetMovementDirection(glm::normalize(velocity));
    } else if (auto* body = c->GameObject().GetComponent<host::RigidBody>()) {
      body->SetVelocity(Vec3(velocity.x, body->Velocity().y, velocity.z));
      body->SetRotation(EulerDegrees(Vec3(0.0f, std::atan2(heading.x, heading.z) * 57.29578f, 0.0f)));
    }
  }
}

// --- One run -------------------------------------------------------------------------------------

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  size_t at = std::min(values.size() - 1, size_t(std::llround(fraction * double(values.size() - 1))));
  return values[at];
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

/// The load frame as it was while the whole navigation mesh was built in it: the level's load
/// frame, then the rest of the mesh at once.
double LoadFrameWithTheWholeNavigation(int voxels, int bodies) {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  auto engine = std::make_unique<host::Engine>(options);
  DestructionHelper::Clear();
  SingletonVoxelCollidersPool::Init();
  auto begin = std::chrono::steady_clock::now();
  BuildLevel(*engine, voxels, bodies, true);
  engine->RunFrame();
  host::Navigation::Of(*engine).Complete();
  return Milliseconds(std::chrono::steady_clock::now() - begin);
}

/// The heap in use, in blocks from the heap and in blocks mapped on their own. [Units: B]
double HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return double(info.uordblks) + double(info.hblkhd);
}

/// What one run of the level measured.
struct Run {
  Level level;
  double loadMs = 0;
  double navigationLoadMs = 0;
  double navigationPerFrame = 0;  // its tiles' first builds and rebuilds [Units: ms]
  int navigationFrames = 0;
  double navigationMs = 0;
  /// What the navigation mesh and its crowd hold: the heap they give back when dropped. [Units: B]
  double navigationBytes = 0;
  std::vector<double> wall, cpu;
  /// Peak resident set of the run above the resident set before its engine was made. [Units: B]
  double peakBytes = 0;
  /// The same peak over the load and the first frames only: the level as built, before the fight
  /// has broken much of it. [Units: B]
  double builtPeakBytes = 0;
  /// At the end of the run: the bytes of the structures' quads, in their meshes' lists and in the
  /// renderable meshes, indices included.
  double quadBytes = 0;
  int standing = 0;
  int alive = 0;
};

double QuadBytes(const VoxelMesh& mesh) {
  // The mesh's own list of quads and what its renderable mesh holds alone: vertices only until a
  // device takes them (headless: never); the indices are one buffer that every mesh reads.
  double bytes = double(mesh.QuadSlotCount()) * sizeof(SideData);
  if (const auto& renderable = mesh.GetMesh()) bytes += double(renderable->OwnedBytes());
  return bytes;
}

Run RunOnce(int voxels, int bodies, bool structures) {
  Run run;
  ResetPeakMemory();
  double residentBefore = StatusBytes("VmRSS");
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  auto engine = std::make_unique<host::Engine>(options);
  DestructionHelper::Clear();
  SingletonVoxelCollidersPool::Init();

  // The load frame: the level's objects made and woken, then its first frame (the collider
  // builders' first step, the pool's first batch).
  auto loadBegin = std::chrono::steady_clock::now();
  run.level = BuildLevel(*engine, voxels, bodies, structures);
  Level& level = run.level;
  engine->RunFrame();
  run.loadMs = Milliseconds(std::chrono::steady_clock::now() - loadBegin);
  // The navigation mesh is laid out when the first agent asks for it, and built over the frames.
  host::Navigation& navigation = host::Navigation::Of(*engine);
  run.navigationLoadMs = navigation.FirstBuildMilliseconds();

  std::vector<double>& wall = run.wall;
  std::vector<double>& cpu = run.cpu;
  wall.reserve(Frames);
  cpu.reserve(Frames);
  // CRUMBLE_FRAME_LOG=FILE writes each frame's start and end (CLOCK_MONOTONIC, ns) and wall time,
  // so that a profile taken with that clock (perf record -k CLOCK_MONOTONIC) can be cut to the
  // slowest frames.
  std::ofstream frameLog;
  if (const char* path = std::getenv("CRUMBLE_FRAME_LOG"); path && structures) frameLog.open(path);
  for (int frame = 0; frame < Frames; ++frame) {
    DriveBodies(level.bodies, frame, level.arenaRadius);
    double cpuBegin = CpuSeconds();
    auto begin = std::chrono::steady_clock::now();
    engine->RunFrame();
    auto end = std::chrono::steady_clock::now();
    wall.push_back(Milliseconds(end - begin));
    if (frameLog)
      frameLog << frame << ' ' << std::chrono::nanoseconds(begin.time_since_epoch()).count() << ' '
               << std::chrono::nanoseconds(end.time_since_epoch()).count() << ' ' << wall.back() << '\n';
    run.navigationPerFrame += navigation.LastRebuildMilliseconds() / Frames;
    cpu.push_back((CpuSeconds() - cpuBegin) * 1e3);
    if (frame + 1 == FirstFramesAfterLoad) run.builtPeakBytes = StatusBytes("VmHWM") - residentBefore;
  }
  run.peakBytes = StatusBytes("VmHWM") - residentBefore;
  run.navigationFrames = navigation.IsComplete() ? navigation.FirstBuildFrames() : -1;
  run.navigationMs = navigation.FirstBuildMilliseconds();
  for (VoxelMesh* m : level.structures) {
    run.standing += m->VoxelsCount();
    run.quadBytes += QuadBytes(*m);
  }
  for (CharacterController* c : level.bodies) run.alive += c->GameObject().ActiveSelf() ? 1 : 0;
  double heapWithNavigation = HeapInUse();
  navigation.Reset();
  run.navigationBytes = heapWithNavigation - HeapInUse();
  engine.reset();
  return run;
}

void RunLevel(int voxels, int bodies) {
  double wholeNavigationLoadMs = LoadFrameWithTheWholeNavigation(voxels, bodies);
  // The run without structures first: the same process state for both.
  Run fixedRun = RunOnce(voxels, bodies, false);
  double fixedBytes = fixedRun.peakBytes;
  Run run = RunOnce(voxels, bodies, true);
  const Level& level = run.level;
  const std::vector<double>& wall = run.wall;
  const std::vector<double>& cpu = run.cpu;
  double wallTotal = 0, cpuTotal = 0;
  for (double w : wall) wallTotal += w;
  for (double c : cpu) cpuTotal += c;
  double firstMax = *std::max_element(wall.begin(), wall.begin() + FirstFramesAfterLoad);
  std::string name = "frame/" + std::to_string(level.voxels) + " voxels, " + std::to_string(bodies) + " bodies";
  PrintAgainst(name + ": load frame (baseline: the whole navigation mesh built in it)", run.loadMs,
               wholeNavigationLoadMs, "ms");
  Print(name + ": load frame, of which building the navigation mesh", run.navigationLoadMs, "ms");
  Print(name + ": frames building the navigation mesh, load frame included (-1: unfinished)", run.navigationFrames,
        "frames");
  Print(name + ": time building the navigation mesh, over all its frames", run.navigationMs, "ms");
  Print(name + ": navigation tile builds and rebuilds, per frame", run.navigationPerFrame, "ms");
  Print(name + ": longest of the first 300 frames (a 60 Hz frame is 16.7 ms)", firstMax, "ms");
  Print(name + ": median frame", Percentile(wall, 0.5), "ms");
  Print(name + ": p99 frame", Percentile(wall, 0.99), "ms");
  Print(name + ": longest frame", *std::max_element(wall.begin(), wall.end()), "ms");
  PrintAgainst(name + ": CPU time per frame, all threads (baseline: wall time)", cpuTotal / Frames, wallTotal / Frames,
               "ms");
  double voxelCount = double(level.voxels);
  Print(name + ": peak memory per structure voxel, above the same run without structures",
        (run.peakBytes - fixedBytes) / voxelCount, "B");
  Print(name + ": peak memory per structure voxel over the load and the first 300 frames (the level as built)",
        (run.builtPeakBytes - fixedRun.builtPeakBytes) / voxelCount, "B");
  Print(name + ": peak memory per structure voxel, of which the quads at the end (meshes and renderable meshes)",
        run.quadBytes / voxelCount, "B");
  Print(name + ": of which the navigation mesh and crowd, per structure voxel", run.navigationBytes / voxelCount, "B");
  Print(name + ": peak memory of the same run without structures (engine, bodies, box pool)", fixedBytes / 1e6, "MB");
  Print(name + ": peak memory of the whole run per structure voxel (the fixed part included)",
        run.peakBytes / voxelCount, "B");
  Print(name + ": voxels standing at the end", run.standing, "voxels");
  Print(name + ": bodies alive at the end", run.alive, "bodies");
}

// One benchmark per size, so that one can be run alone: ./bench "frame/100000 voxels, 16 bodies".
const bool registered = [] {
  for (int voxels : {30000, 100000, 300000})
    for (int bodies : {8, 16})
      Register("frame/" + std::to_string(voxels) + " voxels, " + std::to_string(bodies) + " bodies",
               [voxels, bodies] { RunLevel(voxels, bodies); });
  return true;
}();

}  // namespace
}  // namespace crumble::bench
