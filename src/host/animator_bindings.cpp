/*
 * Keeps two registries by name, float field accessors and event method binders, which
 * registrations fill and which clip loading and the animator search.
 */
#include "host/animator_bindings.h"

#include <map>
#include <utility>

namespace crumble::host {

namespace {
// Built on first use, because static initialisers in other files may register before a
// namespace-scope map here would be constructed.
std::map<std::pair<std::string, std::string>, FloatFieldAccessor>& Floats() {
  static std::map<std::pair<std::string, std::string>, FloatFieldAccessor> floats;
  return floats;
}
std::map<std::string, std::vector<EventCallBinder>>& Receivers() {
  static std::map<std::string, std::vector<EventCallBinder>> receivers;
  return receivers;
}
}  // namespace

void AddAnimatableFloat(const std::string& component, const std::string& field, FloatFieldAccessor accessor) {
  // A repeated pair replaces the earlier accessor, whereas receivers of one function name add up.
  Floats()[{component, field}] = std::move(accessor);
}

const FloatFieldAccessor* FindAnimatableFloat(const std::string& component, const std::string& field) {
  auto it = Floats().find({component, field});
  return it == Floats().end() ? nullptr : &it->second;
}

void AddAnimationEventReceiver(const std::string& function, EventCallBinder binder) {
  Receivers()[function].push_back(std::move(binder));
}

const std::vector<EventCallBinder>* FindAnimationEventReceivers(const std::string& function) {
  auto it = Receivers().find(function);
  return it == Receivers().end() ? nullptr : &it->second;
}

}  // namespace crumble::host
