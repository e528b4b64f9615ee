// Scene management. content/build.json lists the scenes by build index:
//   { "scenes": ["start", "menu", "level1", "level2"] }
// and scene "name" lives in content/scenes/name.json. Only scenes of that list can be loaded: a
// scene name is never a path. Loads are single-mode (every loaded scene is replaced; objects that
// survive scene loads stay) and asynchronous: the file is parsed on a worker thread, together with
// the assets it names that can load off the main thread (assets_ahead.h), and the scene is built
// on the main thread at the start of the next frame once that work is done, so a run stays
// reproducible. PrepareScene starts that work early (when a level is chosen, before the cover
// fade), so that the frame that builds the scene does not wait for it.
// The caller shares a load operation with the manager; the scenes it returns are owned by the
// engine and valid until the next load replaces them.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/asset_store.h"
#include "host/event.h"
#include "host/field_codec.h"

namespace crumble::host {

class Engine;
class Scene;

/// A scene file as read on the worker: its JSON and the assets it names, loaded ahead.
struct ReadScene {
  Json json;
  std::vector<LoadedAhead> assets;
};

class SceneLoadOperation {
 public:
  bool IsDone() const { return done_; }
  const std::string& SceneName() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  /// The scene once built; null before, or after it has been replaced.
  Scene* GetScene() const;

 private:
  friend class SceneManager;
  std::string name_;
  int buildIndex_ = -1;
  bool done_ = false;
  std::future<ReadScene> parsed_;
  Scene* scene_ = nullptr;
  Lifetime sceneLifetime_;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  /// Waits for the reads still running on workers: they use the engine's asset store.
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  /// Reads content/build.json (again). Fails with a ContentError when it is missing or malformed.
  void LoadBuildList();
  const std::vector<std::string>& BuildList();
  int SceneCountInBuildSettings() { return int(BuildList().size()); }
  std::optional<int> BuildIndexOf(const std::string& name);

  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
  /// Loads and builds at once (start-up).
  void LoadSceneNow(int buildIndex);
  /// Starts reading a scene and its assets on a worker without loading it; the next
  /// LoadSceneAsync of that scene takes the read over instead of starting its own. Does nothing
  /// for a scene the build list does not have (LoadSceneAsync reports it) or one already prepared.
  void PrepareScene(const std::string& name);
  /// Scenes prepared and not yet taken over by a load.
  int PreparedCount() const { return int(prepared_.size()); }

  Scene* GetSceneByBuildIndex(int buildIndex) const;
  Scene* GetSceneByName(const std::string& name) const;

  /// Builds the scenes whose files have been read, in the order their loads began.
  void ProcessPendingLoads();
  bool IsLoading() const { return !pending_.empty(); }

  /// Raised when a scene has been built (its objects awake).
  Event<Scene&> OnSceneLoaded;

 private:
  std::shared_ptr<SceneLoadOperation> Begin(int buildIndex);
  std::shared_ptr<SceneLoadOperation> StartReading(int buildIndex);
  void Build(SceneLoadOperation& op, ReadScene read);

  Engine& engine_;
  std::optional<std::vector<std::string>> buildList_;
  std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
  std::vector<std::shared_ptr<SceneLoadOperation>> prepared_;
};

}  // namespace crumble::host
