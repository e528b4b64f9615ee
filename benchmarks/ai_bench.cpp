// Opponent figures on the first level: building its navigation mesh (tiled, against one tile over
// the whole level), the first build over the countdown's frames in the level with the most tiles
// (its longest frame, against building it all in one frame), rebuilding after a structure loses 500 voxels (the worst
// frame of the spread rebuild, against rebuilding everything at once), the crowd moving 16 agents and 16 opponent trees
// ticked, per frame.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/voxel_structure_nav_source.h"
#include "bench.h"
#include "flow/game_level.h"
#include "flow/gameplay_controller.h"
#include "host/bt/behavior_tree.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/nav/nav_mesh_agent.h"
#include "host/nav/nav_mesh_surface.h"
#include "host/nav/navigation.h"
#include "host/object_template.h"
#include "host/transform.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"

namespace crumble::bench {
namespace {

// A level as the game plays it (the first unless named), a few frames in.
struct Level1 {
  std::unique_ptr<host::Engine> engine;
  explicit Level1(const std::string& scene = "level1", int framesAfterLoad = 2) {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    engine = std::make_unique<host::Engine>(options);
    engine->Startup();
    auto* controller = engine->FindObjectOfType<GameplayController>();
    controller->CurrentAction = controller->StartRoutine(controller->LoadLevel(scene));
    for (int i = 0; i < 600 && !engine->FindObjectOfType<GameLevel>(); ++i) engine->RunFrame();
    for (int i = 0; i < framesAfterLoad; ++i) engine->RunFrame();
  }
  host::Navigation& Nav() { return host::Navigation::Of(*engine); }
  host::NavMeshSurface& Surface() { return *engine->FindObjectOfType<host::NavMeshSurface>(); }
  double FullBuildMilliseconds() {
    return 1000.0 * MedianSeconds(
                        5,
                        [&] {
                          Nav().Complete();
                          KeepAlive(Nav().Mesh().TileCount());
                        },
                        [&] { Nav().Reset(); });
  }
};

CRUMBLE_BENCHMARK("navigation build") {
  Level1 level;
  host::NavBuildSettings tiled = level.Surface().Build;
  double tiledMs = level.FullBuildMilliseconds();
  int tiles = level.Nav().Mesh().TileCount();
  // One tile over the whole covered box.
  level.Surface().Build.TileSize =
      int(std::ceil(std::max(level.Surface().Size.x, level.Surface().Size.z) / tiled.CellSize)) + 1;
  double singleMs = level.FullBuildMilliseconds();
  Print("navigation build: tiles", tiles, "tiles");
  PrintAgainst("navigation build of level1 (tiled)", tiledMs, singleMs, "ms");
}

struct FirstBuild {
  std::string scene;
  int tiles = 0;
  int frames = 0;             // -1 when the countdown ended first
  int countdownFrames = 0;    // from the level's first frame to the start of play
  double longestFrame = 0.0;  // the navigation's share of a frame [Units: ms]
  double total = 0.0;         // [Units: ms]
  double inOneFrame = 0.0;    // the same mesh built at once [Units: ms]
  double meshBytes = 0.0;     // heap the mesh and the crowd hold once built [Units: bytes]
};

FirstBuild FirstBuildOf(const std::string& scene) {
  Level1 level(scene, 0);
  host::Navigation& nav = level.Nav();
  auto* game = level.engine->FindObjectOfType<GameLevel>();
  FirstBuild build;
  build.scene = scene;
  while (host::GameTime() < game->StartTime()) {
    level.engine->RunFrame();
    ++build.countdownFrames;
    if (build.frames == 0) build.longestFrame = std::max(build.longestFrame, nav.LastRebuildMilliseconds());
    if (build.frames == 0 && nav.IsComplete()) build.frames = nav.FirstBuildFrames();
  }
  if (build.frames == 0) build.frames = -1;
  build.total = nav.FirstBuildMilliseconds();
  build.tiles = nav.Mesh().TileCount();
  build.inOneFrame = level.FullBuildMilliseconds();
  nav.Reset();
  malloc_trim(0);
  size_t heapBefore = mallinfo2().uordblks;
  nav.Complete();
  build.meshBytes = double(mallinfo2().uordblks) - double(heapBefore);
  return build;
}

CRUMBLE_BENCHMARK("navigation first build") {
  std::vector<std::string> scenes;
  {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    host::Engine engine(options);
    engine.Startup();
    for (const auto& level : engine.FindObjectOfType<GameplayController>()->Levels) scenes.push_back(level->SceneName);
  }
  // The level whose build takes the most frames (an unfinished one first).
  FirstBuild worst;
  for (const std::string& scene : scenes) {
    FirstBuild build = FirstBuildOf(scene);
    bool later = build.frames < 0 ? worst.frames >= 0 : worst.frames >= 0 && build.frames > worst.frames;
    if (worst.scene.empty() || later) worst = build;
  }
  if (worst.scene.empty()) return;
  std::string name =
      "navigation first build: slowest level \"" + worst.scene + "\" (" + std::to_string(worst.tiles) + " tiles)";
  Print(name + ": frames until built (-1: not before play)", worst.frames, "frames");
  Print(name + ": frames of the countdown", worst.countdownFrames, "frames");
  PrintAgainst(name + ": longest frame's share (baseline: the whole mesh in one frame)", worst.longestFrame,
               worst.inOneFrame, "ms");
  Print(name + ": time over all its frames", worst.total, "ms");
  Print(name + ": memory of the mesh and the crowd", worst.meshBytes / 1e6, "MB");
}

// The structure with the most voxels loses 500 of them at once; the spread rebuild runs to its end.
struct RebuildRound {
  double worstFrame = 0.0;  // [Units: ms]
  int tilesQueued = 0;
  int frames = 0;
  int structureVoxels = 0;
  double refresh = 0.0;       // re-reading the structure's voxels, which the first step does [Units: ms]
  double wholeRebuild = 0.0;  // [Units: ms]
};

RebuildRound RebuildAfterALoss(bool measureBaselines) {
  Level1 level;
  host::Navigation& nav = level.Nav();
  nav.Complete();
  VoxelMeshCollider* largest = nullptr;
  for (VoxelMeshCollider* c : level.engine->FindObjectsOfType<VoxelMeshCollider>())
    if (!largest || c->InitialVoxelsCount() > largest->InitialVoxelsCount()) largest = c;
  RebuildRound round;
  round.structureVoxels = largest->InitialVoxelsCount();
  if (measureBaselines)
    round.refresh = 1000.0 * MedianSeconds(5, [&] { KeepAlive(VoxelStructureNavSource(*largest).BoxCount()); });
  std::vector<Vec3i> voxels;
  largest->VoxelMesh()->GetStaticVoxels(voxels);
  voxels.resize(std::min<size_t>(voxels.size(), 500));
  largest->DetachVoxels(voxels, nullptr, 1.0f, [](Vec3i) { return true; });
  round.tilesQueued = nav.Mesh().PendingTiles();
  while (nav.Mesh().PendingTiles() > 0 && round.frames < 1000) {
    nav.Update(host::Clock::HeadlessFrameDuration);
    round.worstFrame = std::max(round.worstFrame, nav.LastRebuildMilliseconds());
    ++round.frames;
  }
  if (measureBaselines) round.wholeRebuild = level.FullBuildMilliseconds();
  return round;
}

CRUMBLE_BENCHMARK("navigation tile rebuild") {
  // Five rounds of the same loss; the figure is the median of their worst frames (one round's
  // worst frame is at the mercy of the machine's other work), the highest is shown beside it.
  const int rounds = 5;
  RebuildRound first = RebuildAfterALoss(true);
  std::vector<double> worst{first.worstFrame};
  for (int i = 1; i < rounds; ++i) worst.push_back(RebuildAfterALoss(false).worstFrame);
  std::sort(worst.begin(), worst.end());
  Print("navigation tile rebuild: tiles queued", first.tilesQueued, "tiles");
  Print("navigation tile rebuild: frames", first.frames, "frames");
  Print("navigation tile rebuild: structure voxels", first.structureVoxels, "voxels");
  Print("navigation tile rebuild: re-reading the structure", first.refresh, "ms");
  Print("navigation tile rebuild: highest worst frame of 5 rounds", worst.back(), "ms");
  PrintAgainst("navigation tile rebuild after 500 voxels, worst frame (median of 5 rounds)", worst[rounds / 2],
               first.wholeRebuild, "ms");
}

CRUMBLE_BENCHMARK("crowd and trees") {
  Level1 level;
  host::Navigation& nav = level.Nav();
  // 16 opponents from the game's template on a ring, their trees ticked by hand below.
  std::vector<host::BehaviorTree*> trees;
  for (auto* tree : level.engine->FindObjectsOfType<host::BehaviorTree>()) trees.push_back(tree);
  for (int i = int(trees.size()); i < 16; ++i) {
    float a = float(i) * 6.2831853f / 16.0f;
    host::SceneObject* o = host::Instantiate("templates/body_opponent.json");
    o->GetTransform().SetPosition(Vec3(3.5f * std::cos(a), 0.0f, 1.0f + 3.5f * std::sin(a)));
    trees.push_back(o->GetComponent<host::BehaviorTree>());
  }
  // Into play: past the countdown, so that the trees walk their agents.
  auto* levelObject = level.engine->FindObjectOfType<GameLevel>();
  while (host::GameTime() < levelObject->StartTime() + 1.0f) level.engine->RunFrame();
  for (auto* tree : trees) tree->SetEnabled(false);
  double crowd = 0.0, ticks = 0.0;
  int agents = 0;
  const int frames = 600;
  for (int f = 0; f < frames; ++f) {
    auto start = std::chrono::steady_clock::now();
    for (auto* tree : trees)
      if (tree->Instance() && tree->GameObject().ActiveInHierarchy()) tree->Instance()->Tick();
    ticks += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    level.engine->RunFrame();
    crowd += nav.LastCrowdMilliseconds();
    agents = std::max(agents, int(nav.Agents().size()));
  }
  Print("crowd: agents", agents, "agents");
  Print("crowd update with 16 opponents, per frame", crowd / frames, "ms");
  Print("16 opponent trees ticked, per frame", ticks / frames, "ms");
}

}  // namespace
}  // namespace crumble::bench
