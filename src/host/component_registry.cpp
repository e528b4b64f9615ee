/*
 * Keeps component types by name; registering a name again replaces its entry.
 */
#include "host/component_registry.h"

#include <map>

namespace crumble::host {
namespace {
std::map<std::string, ComponentType>& Types() {
  // Built on first use, so static initialisers may register in any order.
  static std::map<std::string, ComponentType> types;
  return types;
}
}  // namespace

void AddComponentType(ComponentType type) {
  std::string name = type.name;
  Types()[name] = std::move(type);
}

const ComponentType* FindComponentType(const std::string& name) {
  auto it = Types().find(name);
  return it == Types().end() ? nullptr : &it->second;
}

}  // namespace crumble::host
