// Level load as a player waits for it: from the press of PLAY (the load request) to the first
// frame of play, for the largest of the game's levels (the most voxels in its structures). Each
// level is loaded once in a fresh engine, from the menu, with cold asset caches, frames run back to
// back without drawing. The cover fade before the load is a fixed 0.55 s of game time whose frames
// cost next to nothing here; the figures are the work, and the longest single frame on the way.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench.h"
#include "flow/gameplay_controller.h"
#include "host/engine.h"
#include "host/scene.h"
#include "host/scene_object.h"
#include "voxels/voxel_mesh.h"

namespace crumble::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct LoadTime {
  std::string scene;
  int voxels = 0;
  double totalMs = 0.0;
  double longestFrameMs = 0.0;
  int frames = 0;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

LoadTime LoadOnce(const std::string& scene) {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  engine.Startup();
  auto* controller = engine.FindObjectOfType<GameplayController>();
  for (int i = 0; i < 600 && controller->MenuLoadedTimes() == 0; ++i) engine.RunFrame();

  bool loaded = false;
  controller->OnLevelLoaded.Subscribe([&] { loaded = true; });
  LoadTime result;
  result.scene = scene;
  auto begin = Clock::now();
  controller->CurrentAction = controller->StartRoutine(controller->LoadLevel(scene));
  // The frame that raises OnLevelLoaded is the level's first frame of play.
  while (!loaded && result.frames < 6000) {
    auto frameBegin = Clock::now();
    engine.RunFrame();
    result.longestFrameMs = std::max(result.longestFrameMs, Milliseconds(Clock::now() - frameBegin));
    ++result.frames;
  }
  result.totalMs = Milliseconds(Clock::now() - begin);
  for (VoxelMesh* mesh : engine.FindObjectsOfType<VoxelMesh>())
    if (mesh->GameObject().GetScene() && mesh->GameObject().GetScene()->Name() == scene)
      result.voxels += mesh->VoxelsCount();
  if (!loaded) result.totalMs = -1.0;
  return result;
}

CRUMBLE_BENCHMARK("level load") {
  std::vector<std::string> scenes;
  {
    host::EngineOptions options;
    options.contentRoot = CRUMBLE_CONTENT_DIR;
    host::Engine engine(options);
    engine.Startup();
    for (const auto& level : engine.FindObjectOfType<GameplayController>()->Levels) scenes.push_back(level->SceneName);
  }
  std::vector<LoadTime> loads;
  loads.reserve(scenes.size());
  for (const std::string& scene : scenes) loads.push_back(LoadOnce(scene));
  auto largest = std::max_element(loads.begin(), loads.end(),
                                  [](const LoadTime& a, const LoadTime& b) { return a.voxels < b.voxels; });
  if (largest == loads.end() || largest->totalMs < 0.0) {
    std::printf("level load: the largest level did not load\n");
    return;
  }
  std::string name =
      "level load: largest level \"" + largest->scene + "\" (" + std::to_string(largest->voxels) + " voxels)";
  Print(name + ": load request to the first frame of play", largest->totalMs, "ms");
  Print(name + ": longest frame on the way (a 60 Hz frame is 16.7 ms)", largest->longestFrameMs, "ms");
  Print(name + ": frames on the way (0.55 s cover fade included)", largest->frames, "frames");
}

}  // namespace
}  // namespace crumble::bench
