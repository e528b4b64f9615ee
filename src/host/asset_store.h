// Assets by content path: voxel models, data assets, templates, anything a loader is registered
// for. A content path is relative to the content folder and can never leave it. Loaded assets are
// shared and cached; assets nothing uses any more are dropped when scenes are unloaded.
// Main thread only, except ReadJsonFile, ParseJson and LoadAhead (the scene manager calls them on
// a worker thread while the main thread goes on); a loaded asset is shared, and the cache lets go
// of it in ReleaseUnused once it is its only holder.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "host/field_codec.h"
#include "host/read_context.h"

namespace crumble::host {

class Engine;

struct AssetLoadRequest {
  Engine& engine;
  /// As written in the content ("voxels/house.json"), or a built-in name ("builtin:cube").
  std::string contentPath;
  /// The file inside the content folder; empty for built-in names.
  std::filesystem::path file;
};

using AssetLoader = std::function<std::shared_ptr<void>(const AssetLoadRequest&)>;

/// Where a loader may run. `Any`: it reads its files, resolves content paths through
/// request.engine.Assets().Resolve and touches nothing else of the engine but Load, so that an
/// asset can be loaded on a worker thread before the main thread needs it (AssetStore::LoadAhead).
/// Load refuses such a thread: an asset that names further assets is left to the main thread.
enum class LoaderThreads { MainOnly, Any };

void AddAssetLoader(std::type_index type, AssetLoader loader, LoaderThreads threads = LoaderThreads::MainOnly);

/// Registers how assets of type T are loaded.
template <class T>
bool RegisterAssetLoader(std::function<std::shared_ptr<T>(const AssetLoadRequest&)> load,
                         LoaderThreads threads = LoaderThreads::MainOnly) {
  AddAssetLoader(
      std::type_index(typeid(T)), [load](const AssetLoadRequest& r) -> std::shared_ptr<void> { return load(r); },
      threads);
  return true;
}

/// An asset loaded before its first use, on its way into the cache (AssetStore::Adopt).
struct LoadedAhead {
  std::type_index type;
  std::string contentPath;
  std::shared_ptr<void> asset;
};

/// Registers a type read from one JSON file by `static std::shared_ptr<T> FromJson(const Json&, ReadContext&)`.
template <class T>
bool RegisterJsonAssetLoader();

/// Registers a data asset type: a JSON file {"type": name, fields...}.
template <class T>
bool RegisterDataAsset(const std::string& name, std::function<void(TypeBuilder<T>&)> describe);

class AssetStore {
 public:
  AssetStore(Engine& engine, const std::filesystem::path& root);

  const std::filesystem::path& Root() const { return root_; }
  void SetRoot(const std::filesystem::path& root);

  /// The file a content path names. Fails (naming `from`'s file and place when given) for an
  /// absolute path, a path with "..", or one that leaves the content folder through a link.
  std::filesystem::path Resolve(const std::string& contentPath, const ReadContext* from = nullptr) const;

  template <class T>
  std::shared_ptr<T> Load(const std::string& contentPath, const ReadContext* from = nullptr) {
    return std::static_pointer_cast<T>(LoadErased(std::type_index(typeid(T)), contentPath, from));
  }
  std::shared_ptr<void> LoadErased(std::type_index type, const std::string& contentPath, const ReadContext* from);

  /// Loads an asset on the calling thread, which may be any thread, past the cache: null when its
  /// loader must run on the main thread (LoaderThreads::MainOnly), when the path does not resolve
  /// or when loading fails, so that Load reports the error as ever, naming where the path was
  /// read. Safe while the main thread uses the store, except beside SetRoot.
  std::shared_ptr<void> LoadAhead(std::type_index type, const std::string& contentPath) const;
  /// Puts assets loaded ahead into the cache. One already cached under the same type and path
  /// stays, so that everything that shares it goes on sharing it.
  void Adopt(std::vector<LoadedAhead>&& assets);

  /// Reads a whole file of the content folder as text; a failure names the file.
  static std::string ReadTextFile(const std::filesystem::path& file, const std::string& contentPath);
  /// Reads a whole file of the content folder as JSON; a parse error names the file and line.
  static Json ReadJsonFile(const std::filesystem::path& file, const std::string& contentPath);
  /// Parses JSON text read from `name`. Fails with a ContentError naming `name` and the byte for
  /// malformed text, a number beyond a double's range, or nesting deeper than MaxJsonDepth.
  static Json ParseJson(const std::string& text, const std::string& name);
  /// Arrays and objects nested deeper than this are refused: no content needs it, and readers and
  /// messages that walk values recursively stay within the stack.
  static constexpr int MaxJsonDepth = 128;

  void ReleaseUnused();

 private:
  Engine& engine_;
  std::filesystem::path root_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
};

// --- Data assets --------------------------------------------------------------------------------

template <class T>
bool RegisterJsonAssetLoader() {
  return RegisterAssetLoader<T>([](const AssetLoadRequest& request) {
    Json json = AssetStore::ReadJsonFile(request.file, request.contentPath);
    ReadContext ctx(request.engine, request.contentPath);
    return T::FromJson(json, ctx);
  });
}

template <class T>
bool RegisterDataAsset(const std::string& name, std::function<void(TypeBuilder<T>&)> describe) {
  auto fields = std::make_shared<TypeFields>();
  fields->typeName = name;
  TypeBuilder<T> builder(*fields);
  if (describe) describe(builder);
  // Loadable ahead: it reads its one file; a data asset that names further assets needs the main
  // thread's cache for them, and LoadAhead leaves it to the main thread.
  return RegisterAssetLoader<T>(
      [fields, name](const AssetLoadRequest& request) {
        Json json = AssetStore::ReadJsonFile(request.file, request.contentPath);
        ReadContext ctx(request.engine, request.contentPath);
        if (!json.is_object()) ctx.Fail("expected a JSON object");
        if (!json.contains("type") || json["type"] != name) {
          ReadContext::Scope scope(ctx, "type");
          ctx.Fail("expected \"type\": \"" + name + "\"");
        }
        auto asset = std::make_shared<T>();
        fields->ReadAll(asset.get(), json, ctx, {"type"});
        ctx.ResolveReferences();
        return asset;
      },
      LoaderThreads::Any);
}

}  // namespace crumble::host
