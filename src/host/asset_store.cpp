#include "host/asset_store.h"

#include <fstream>
#include <new>
#include <sstream>

#include "host/engine.h"

namespace crumble::host {

namespace fs = std::filesystem;

namespace {
struct RegisteredLoader {
  AssetLoader load;
  LoaderThreads threads = LoaderThreads::MainOnly;
};

/// Filled by static initialisers before main(), read-only afterwards: worker threads may read it.
std::map<std::type_index, RegisteredLoader>& Loaders() {
  static std::map<std::type_index, RegisteredLoader> loaders;
  return loaders;
}

[[noreturn]] void FailAt(const ReadContext* from, const std::string& contentPath, const std::string& reason) {
  if (from) from->Fail(reason);
  throw ContentError(contentPath, "", reason);
}
}  // namespace

void AddAssetLoader(std::type_index type, AssetLoader loader, LoaderThreads threads) {
  Loaders()[type] = RegisteredLoader{std::move(loader), threads};
}

AssetStore::AssetStore(Engine& engine, const fs::path& root) : engine_(engine) { SetRoot(root); }

void AssetStore::SetRoot(const fs::path& root) {
  std::error_code ec;
  root_ = root.empty() ? root : fs::weakly_canonical(root, ec);
  cache_.clear();
}

fs::path AssetStore::Resolve(const std::string& contentPath, const ReadContext* from) const {
  fs::path relative(contentPath);
  if (contentPath.empty()) FailAt(from, contentPath, "empty content path");
  if (relative.is_absolute())
    FailAt(from, contentPath, "\"" + contentPath + "\" is absolute; content paths are relative to the content folder");
  for (const auto& part : relative)
    if (part == "..") FailAt(from, contentPath, "\"" + contentPath + "\" leaves the content folder");
  std::error_code ec;
  fs::path file = fs::weakly_canonical(root_ / relative, ec);
  if (ec) FailAt(from, contentPath, "cannot resolve \"" + contentPath + "\": " + ec.message());
  // A link inside the content folder may point elsewhere: compare the resolved paths.
  auto [rootEnd, fileIt] = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  if (rootEnd != root_.end()) FailAt(from, contentPath, "\"" + contentPath + "\" leaves the content folder");
  if (!fs::is_regular_file(file, ec))
    FailAt(from, contentPath, "missing file \"" + contentPath + "\" in " + root_.string());
  return file;
}

namespace {
/// Set while this thread runs a loader for LoadAhead: the cache is the main thread's, so an asset
/// that names further assets is loaded on the main thread instead, as before.
thread_local bool loadingAhead = false;

struct NeedsMainThread : std::exception {};
}  // namespace

std::shared_ptr<void> AssetStore::LoadErased(std::type_index type, const std::string& contentPath,
                                             const ReadContext* from) {
  if (loadingAhead) throw NeedsMainThread();
  auto key = std::make_pair(type, contentPath);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  auto loader = Loaders().find(type);
  if (loader == Loaders().end()) FailAt(from, contentPath, "no loader for assets of this field's type");
  bool builtin = contentPath.rfind("builtin:", 0) == 0;
  fs::path file = builtin ? fs::path() : Resolve(contentPath, from);
  AssetLoadRequest request{engine_, contentPath, file};
  std::shared_ptr<void> asset;
  try {
    asset = loader->second.load(request);
  } catch (const std::bad_alloc&) {
    // The loader's own limits should have refused the file first; still, say which file it was.
    FailAt(from, contentPath, "out of memory while loading \"" + contentPath + "\"");
  }
  if (!asset) FailAt(from, contentPath, "the asset could not be loaded");
  cache_[key] = asset;
  return asset;
}

std::shared_ptr<void> AssetStore::LoadAhead(std::type_index type, const std::string& contentPath) const {
  auto loader = Loaders().find(type);
  if (loader == Loaders().end() || loader->second.threads != LoaderThreads::Any) return nullptr;
  try {
    bool builtin = contentPath.rfind("builtin:", 0) == 0;
    AssetLoadRequest request{engine_, contentPath, builtin ? fs::path() : Resolve(contentPath)};
    struct AheadScope {
      AheadScope() { loadingAhead = true; }
      ~AheadScope() { loadingAhead = false; }
    } ahead;
    return loader->second.load(request);
  } catch (...) {
    // Load meets the same error again on the main thread and reports it where the path was read.
    return nullptr;
  }
}

void AssetStore::Adopt(std::vector<LoadedAhead>&& assets) {
  for (LoadedAhead& loaded : assets)
    if (loaded.asset) cache_.try_emplace(std::make_pair(loaded.type, loaded.contentPath), std::move(loaded.asset));
}

std::string AssetStore::ReadTextFile(const fs::path& file, const std::string& contentPath) {
  std::ifstream in(file);
  if (!in) throw ContentError(contentPath, "", "cannot open the file");
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ContentError(contentPath, "", "cannot read the file");
  return text.str();
}

Json AssetStore::ReadJsonFile(const fs::path& file, const std::string& contentPath) {
  return ParseJson(ReadTextFile(file, contentPath), contentPath);
}

namespace {
/// The byte offset at which arrays and objects nest deeper than `maxDepth`, or npos.
size_t FindExcessNesting(const std::string& text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

/// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string JsonMessage(const std::exception& e) {
  std::string message = e.what();
  if (message.rfind("[json.exception.", 0) == 0)
    if (size_t end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
  return message;
}
}  // namespace

Json AssetStore::ParseJson(const std::string& text, const std::string& name) {
  if (size_t at = FindExcessNesting(text, MaxJsonDepth); at != std::string::npos)
    throw ContentError(name, "byte " + std::to_string(at + 1),
                       "invalid JSON: arrays and objects nest deeper than " + std::to_string(MaxJsonDepth));
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // nlohmann's message carries the line and column.
    throw ContentError(name, "byte " + std::to_string(e.byte), "invalid JSON: " + JsonMessage(e));
  } catch (const Json::exception& e) {
    // A number beyond a double's range, for one.
    throw ContentError(name, "", "invalid JSON: " + JsonMessage(e));
  }
}

void AssetStore::ReleaseUnused() {
  std::erase_if(cache_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace crumble::host
