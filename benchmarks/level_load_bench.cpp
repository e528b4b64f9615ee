// Level load as a player waits for it: from the press of PLAY (the load request) to the first
// frame of play, for each of the game's levels and again for the largest (the most voxels in its
// structures). Each level is loaded once in a fresh engine, from the menu, with cold asset caches.
// Frames are paced as a 60 Hz display paces them (each frame starts no earlier than 16.7 ms after
// the one before), so work handed to other threads has the time it has in the game, during the
// 0.55 s cover fade before the load. The figures are the main thread's work on the way (the sum of
// the frames' times, waits for other threads included) and the longest single frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "flow/gameplay_controller.h"
#include "host/asset_store.h"
#include "host/assets_ahead.h"
#include "host/engine.h"
#include "host/scene.h"
#include "host/scene_object.h"
#include "voxels/vox_file.h"
#include "voxels/voxel_asset_loader.h"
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
  const auto displayFrame = std::chrono::microseconds(16667);
  auto frameBegin = Clock::now();
  controller->CurrentAction = controller->StartRoutine(controller->LoadLevel(scene));
  // The frame that raises OnLevelLoaded is the level's first frame of play.
  while (!loaded && result.frames < 6000) {
    if (result.frames > 0) std::this_thread::sleep_until(frameBegin + displayFrame);
    frameBegin = Clock::now();
    engine.RunFrame();
    double frameMs = Milliseconds(Clock::now() - frameBegin);
    result.totalMs += frameMs;
    result.longestFrameMs = std::max(result.longestFrameMs, frameMs);
    ++result.frames;
  }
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
  for (const LoadTime& load : loads) {
    std::string name = "level load: \"" + load.scene + "\" (" + std::to_string(load.voxels) + " voxels)";
    if (load.totalMs < 0.0) {
      std::printf("%s: did not load\n", name.c_str());
      continue;
    }
    Print(name + ": work from the load request to the first frame of play", load.totalMs, "ms");
    Print(name + ": longest frame on the way", load.longestFrameMs, "ms");
  }
  std::string name =
      "level load: largest level \"" + largest->scene + "\" (" + std::to_string(largest->voxels) + " voxels)";
  Print(name + ": work from the load request to the first frame of play", largest->totalMs, "ms");
  Print(name + ": longest frame on the way (target: a 60 Hz frame, 16.7 ms)", largest->longestFrameMs, "ms");
  Print(name + ": frames on the way (0.55 s cover fade included)", largest->frames, "frames");

  // What the worker does while the cover fades in, which the figures above no longer show.
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  std::string scenePath = "scenes/" + largest->scene + ".json";
  std::filesystem::path sceneFile = engine.Assets().Resolve(scenePath);
  size_t assetCount = 0;
  double aheadSeconds = MedianSeconds(3, [&] {
    host::Json json = host::AssetStore::ReadJsonFile(sceneFile, scenePath);
    assetCount = host::LoadAssetsAhead(engine.Assets(), json).size();
  });
  Print(name + ": reading its file and " + std::to_string(assetCount) +
            " assets ahead, on a worker and its helpers (the cover fade lasts 550 ms)",
        aheadSeconds * 1000.0, "ms");
}

CRUMBLE_BENCHMARK("voxel asset read") {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  auto loadSource = [&](const std::string&, bool) -> VoxScene { throw std::logic_error("no model expected"); };
  for (const char* path : {"voxels/market/clock_tower.json", "voxels/harbour/lighthouse.json"}) {
    std::string text = host::AssetStore::ReadTextFile(engine.Assets().Resolve(path), path);
    size_t voxels = 0;
    double onePass = MedianSeconds(5, [&] {
      host::ReadContext ctx(engine, path);
      voxels = ReadVoxelMeshAssetText(text, ctx, loadSource)->GetVoxelData().size();
    });
    double document = MedianSeconds(5, [&] {
      host::ReadContext ctx(engine, path);
      ReadVoxelMeshAsset(host::AssetStore::ParseJson(text, path), ctx, loadSource);
    });
    PrintAgainst("voxel asset read: \"" + std::string(path) + "\" (" + std::to_string(voxels) +
                     " voxels): one pass from its text (baseline: parsed into a document, then read)",
                 onePass * 1000.0, document * 1000.0, "ms");
  }
}

}  // namespace
}  // namespace crumble::bench
