// Scene management. content/build.json lists the scenes by build index:
//   { "scenes": ["start", "menu", "level1", "level2"] }
// and scene "name" lives in content/scenes/name.json. Only scenes of that list can be loaded: a
// scene name is never a path. Loads are single-mode (every loaded scene is replaced; objects that
// survive scene loads stay) and asynchronous: the file is parsed on a worker thread and the scene
// is built on the main thread at the start of the next frame, so a run stays reproducible.
// The caller shares a load operation with the manager; the scenes it returns are owned by the
// engine and valid until the next load replaces them.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/event.h"
#include "host/field_codec.h"

namespace crumble::host {

class Engine;
class Scene;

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
  std::future<Json> parsed_;
  Scene* scene_ = nullptr;
  Lifetime sceneLifetime_;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);

  /// Reads content/build.json (again). Fails with a ContentError when it is missing or malformed.
  void LoadBuildList();
  const std::vector<std::string>& BuildList();
  int SceneCountInBuildSettings() { return int(BuildList().size()); }
  std::optional<int> BuildIndexOf(const std::string& name);

  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
  /// Loads and builds at once (start-up).
  void LoadSceneNow(int buildIndex);

  Scene* GetSceneByBuildIndex(int buildIndex) const;
  Scene* GetSceneByName(const std::string& name) const;

  /// Builds the scenes whose files have been read, in the order their loads began.
  void ProcessPendingLoads();
  bool IsLoading() const { return !pending_.empty(); }

  /// Raised when a scene has been built (its objects awake).
  Event<Scene&> OnSceneLoaded;

 private:
  std::shared_ptr<SceneLoadOperation> Begin(int buildIndex);
  void Build(SceneLoadOperation& op, const Json& json);

  Engine& engine_;
  std::optional<std::vector<std::string>> buildList_;
  std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
};

}  // namespace crumble::host
