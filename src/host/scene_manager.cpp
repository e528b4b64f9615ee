/*
 * Turns a scene name or build index into a built scene in two stages. StartReading puts the file
 * and asset reads on a worker and leaves the result in the operation's future; Build later
 * consumes that future on the main thread and replaces what was loaded. An operation waits in
 * prepared_ when it was only read ahead, or in pending_ when a load was asked for, and Begin moves
 * it from the first to the second. Read errors travel in the future and surface where it is
 * consumed.
 */
#include "host/scene_manager.h"

#include <algorithm>
#include <chrono>

#include "host/asset_store.h"
#include "host/assets_ahead.h"
#include "host/engine.h"
#include "host/object_template.h"

namespace crumble::host {

namespace {
const char* BuildListPath = "build.json";

std::string ScenePath(const std::string& name) { return "scenes/" + name + ".json"; }
}  // namespace

// The raw pointer is handed out only while the scene's lifetime lasts, so an operation kept by a
// caller after the scene was replaced gives null, not a dangling pointer.
Scene* SceneLoadOperation::GetScene() const { return sceneLifetime_.expired() ? nullptr : scene_; }

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() {
  for (auto* ops : {&pending_, &prepared_})
    for (auto& op : *ops)
      if (op->parsed_.valid()) op->parsed_.wait();
}

void SceneManager::LoadBuildList() {
  auto file = engine_.Assets().Resolve(BuildListPath);
  Json json = AssetStore::ReadJsonFile(file, BuildListPath);
  ReadContext ctx(engine_, BuildListPath);
  if (!json.is_object() || !json.contains("scenes")) ctx.Fail("expected {\"scenes\": [names...]}");
  std::vector<std::string> names;
  {
    ReadContext::Scope scope(ctx, "scenes");
    FieldCodec<std::vector<std::string>>::Read(names, json["scenes"], ctx);
    for (size_t i = 0; i < names.size(); ++i) {
      ReadContext::Scope item(ctx, i);
      const std::string& n = names[i];
      bool plain = !n.empty() && n.find_first_of("/\\") == std::string::npos && n != "." && n != "..";
      if (!plain) ctx.Fail("a scene name is a plain name, not a path: \"" + n + "\"");
      for (size_t j = 0; j < i; ++j)
        if (names[j] == n) ctx.Fail("the scene \"" + n + "\" is listed twice");
    }
  }
  // Stored only after the checks, so a list that fails one of them leaves the earlier list in
  // place.
  buildList_ = std::move(names);
}

const std::vector<std::string>& SceneManager::BuildList() {
  // The list is read on first use and then kept until LoadBuildList is called again.
  if (!buildList_) LoadBuildList();
  return *buildList_;
}

std::optional<int> SceneManager::BuildIndexOf(const std::string& name) {
  const auto& list = BuildList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return int(i);
  return std::nullopt;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) { return Begin(buildIndex); }

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto index = BuildIndexOf(name);
  if (!index) throw ContentError(BuildListPath, "/scenes", "no scene named \"" + name + "\" in the build list");
  return Begin(*index);
}

std::shared_ptr<SceneLoadOperation> SceneManager::Begin(int buildIndex) {
  const auto& list = BuildList();
  if (buildIndex < 0 || buildIndex >= int(list.size()))
    throw ContentError(BuildListPath, "/scenes",
                       "no scene with build index " + std::to_string(buildIndex) + " (the list has " +
                           std::to_string(list.size()) + ")");
  // A read started ahead is taken out of prepared_, not shared, because its future can be consumed
  // only once; a second load of the same scene starts its own read.
  auto prepared =
      std::find_if(prepared_.begin(), prepared_.end(), [&](const auto& op) { return op->buildIndex_ == buildIndex; });
  std::shared_ptr<SceneLoadOperation> op;
  if (prepared != prepared_.end()) {
    op = std::move(*prepared);
    prepared_.erase(prepared);
  } else {
    op = StartReading(buildIndex);
  }
  pending_.push_back(op);
  return op;
}

void SceneManager::PrepareScene(const std::string& name) {
  auto index = BuildIndexOf(name);
  if (!index) return;
  for (const auto& op : prepared_)
    if (op->buildIndex_ == *index) return;
  prepared_.push_back(StartReading(*index));
}

std::shared_ptr<SceneLoadOperation> SceneManager::StartReading(int buildIndex) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = BuildList()[size_t(buildIndex)];
  op->buildIndex_ = buildIndex;
  std::string contentPath = ScenePath(op->name_);
  // A scene file that is missing or leaves the content folder fails where the load completes, as a
  // parse error does: the run ends with the error instead of a routine swallowing it.
  std::filesystem::path file;
  try {
    file = engine_.Assets().Resolve(contentPath);
  } catch (...) {
    // This future is ready at once and holds the exception, so waiting on it returns immediately
    // and get() rethrows, just as for a read that failed on the worker.
    std::promise<ReadScene> failed;
    failed.set_exception(std::current_exception());
    op->parsed_ = failed.get_future();
    return op;
  }
  const AssetStore& assets = engine_.Assets();
  // The path strings are copied into the task because the locals end before it does. The asset
  // store is only referenced, so it has to outlive the read. The launch policy forces a real
  // thread; a deferred task would run inside get() and would never report ready to the zero-second
  // check in Build.
  op->parsed_ = std::async(std::launch::async, [file, contentPath, &assets] {
    ReadScene read;
    read.json = AssetStore::ReadJsonFile(file, contentPath);
    read.assets = LoadAssetsAhead(assets, read.json);
    return read;
  });
  return op;
}

void SceneManager::LoadSceneNow(int buildIndex) {
  auto op = Begin(buildIndex);
  // Begin has just queued this operation at the back. It is built right here, so it must leave the
  // queue, or ProcessPendingLoads would call get() on a future already consumed.
  pending_.pop_back();
  Build(*op, op->parsed_.get());
}

void SceneManager::ProcessPendingLoads() {
  // The queue is emptied before building, so a load begun while a scene is being built waits for
  // the next call and does not change the list being walked. get() blocks until the worker is
  // done. With two loads queued both are built in turn, and the second replaces the first.
  auto pending = std::exchange(pending_, {});
  for (auto& op : pending) Build(*op, op->parsed_.get());
}

void SceneManager::Build(SceneLoadOperation& op, ReadScene read) {
  engine_.UnloadAllScenes();
  // After the unload, which lets go of the assets nothing uses any more: the scene's own join the
  // cache for the build to find.
  engine_.Assets().Adopt(std::move(read.assets));
  // Scenes prepared before this one and not loaded let go of what they read, once their reads
  // are over (waiting here would stall the frame); a later load of one reads it again.
  std::erase_if(prepared_, [](const auto& prepared) {
    return prepared->parsed_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  Scene* scene = engine_.CreateScene(op.name_, op.buildIndex_);
  engine_.SetActiveScene(scene);
  BuildObjects(engine_, read.json, ScenePath(op.name_), scene, nullptr);
  // The operation is completed before the event is raised, so handlers already see IsDone() true
  // and a valid GetScene(). If building throws, it stays not done.
  op.scene_ = scene;
  op.sceneLifetime_ = scene->GetLifetime();
  op.done_ = true;
  OnSceneLoaded.Raise(*scene);
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) const {
  for (const auto& s : engine_.LoadedScenes())
    if (s->BuildIndex() == buildIndex) return s.get();
  return nullptr;
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
  for (const auto& s : engine_.LoadedScenes())
    if (s->Name() == name) return s.get();
  return nullptr;
}

}  // namespace crumble::host
