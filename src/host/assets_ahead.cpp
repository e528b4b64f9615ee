#include "host/assets_ahead.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <typeindex>
#include <utility>

#include "host/component_registry.h"
#include "host/object_template.h"

namespace crumble::host {

namespace {

using AssetKey = std::pair<std::type_index, std::string>;

/// Walks files of objects for the content paths of their assets, each path once.
class AssetFinder {
 public:
  explicit AssetFinder(const AssetStore& store) : store_(store) {}

  /// The file itself, then each template it names (and they name), loaded here as it is found.
  void Walk(const Json& file) {
    Objects(file);
    while (!templates_.empty()) {
      std::string path = std::move(templates_.front());
      templates_.pop_front();
      auto loaded = store_.LoadAhead(std::type_index(typeid(ObjectTemplate)), path);
      if (!loaded) continue;
      found.push_back(LoadedAhead{std::type_index(typeid(ObjectTemplate)), path, loaded});
      Objects(static_cast<const ObjectTemplate*>(loaded.get())->GetJson());
    }
  }

  /// Templates loaded while walking.
  std::vector<LoadedAhead> found;
  /// The other assets' types and paths, to load next.
  std::vector<AssetKey> wanted;

 private:
  void Objects(const Json& file) {
    if (!file.is_object()) return;
    if (auto list = file.find("objects"); list != file.end()) List(*list);
  }

  void List(const Json& list) {
    if (!list.is_array()) return;
    for (const Json& node : list) Object(node);
  }

  // Objects nest no deeper than the JSON reader allows (AssetStore::MaxJsonDepth), and templates
  // are followed from a queue, so the walk stays within the stack.
  void Object(const Json& node) {
    if (!node.is_object()) return;
    if (auto path = node.find("template"); path != node.end() && path->is_string()) {
      if (seen_.emplace(std::type_index(typeid(ObjectTemplate)), path->get<std::string>()).second)
        templates_.push_back(path->get<std::string>());
    }
    if (auto components = node.find("components"); components != node.end() && components->is_array())
      for (const Json& component : *components) {
        if (!component.is_object()) continue;
        if (auto type = component.find("type"); type != component.end() && type->is_string())
          Fields(type->get<std::string>(), component);
      }
    if (auto set = node.find("set"); set != node.end() && set->is_object())
      for (auto it = set->begin(); it != set->end(); ++it) Fields(it.key(), it.value());
    if (auto children = node.find("children"); children != node.end()) List(*children);
  }

  void Fields(const std::string& typeName, const Json& fields) {
    const ComponentType* type = FindComponentType(typeName);
    if (!type || !fields.is_object()) return;
    for (const auto& [name, assetType] : type->fields.assetFields) {
      auto value = fields.find(name);
      if (value != fields.end()) Want(assetType, *value);
    }
    for (const auto& [name, assetType] : type->fields.assetListFields) {
      auto list = fields.find(name);
      if (list == fields.end() || !list->is_array()) continue;
      for (const Json& value : *list) Want(assetType, value);
    }
  }

  void Want(std::type_index assetType, const Json& path) {
    if (!path.is_string()) return;
    AssetKey key{assetType, path.get<std::string>()};
    if (seen_.insert(key).second) wanted.push_back(std::move(key));
  }

  const AssetStore& store_;
  std::set<AssetKey> seen_;
  std::deque<std::string> templates_;
};

}  // namespace

std::vector<LoadedAhead> LoadAssetsAhead(const AssetStore& store, const Json& file) {
  AssetFinder finder(store);
  finder.Walk(file);
  const std::vector<AssetKey>& wanted = finder.wanted;
  std::vector<std::shared_ptr<void>> assets(wanted.size());
  // Each asset is loaded by whichever thread takes it; each result has its own slot, so what comes
  // out does not depend on the threads.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next.fetch_add(1); i < wanted.size(); i = next.fetch_add(1))
      assets[i] = store.LoadAhead(wanted[i].first, wanted[i].second);
  };
  {
    std::vector<std::jthread> helpers;
    size_t helperCount = std::min<size_t>(MaxAssetsAheadHelpers, wanted.size() > 0 ? wanted.size() - 1 : 0);
    try {
      for (size_t i = 0; i < helperCount; ++i) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started and this one share the work.
    }
    work();
  }
  std::vector<LoadedAhead> loaded = std::move(finder.found);
  for (size_t i = 0; i < wanted.size(); ++i)
    if (assets[i]) loaded.push_back(LoadedAhead{wanted[i].first, wanted[i].second, std::move(assets[i])});
  return loaded;
}

}  // namespace crumble::host
