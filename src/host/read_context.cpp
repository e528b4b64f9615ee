/*
 * Records the ids of a file as they are defined and queues references to them, so that a reference
 * may come before the object it names.
 */
#include "host/read_context.h"

namespace crumble::host {

void ReadContext::DefineId(const std::string& id, ReferenceTarget target) {
  if (ids_.count(id)) Fail("the id \"" + id + "\" is used twice");
  ids_[id] = target;
}

void ReadContext::DeferReference(const std::string& id, std::function<void(const ReferenceTarget&)> assign) {
  pending_.push_back(Pending{id, path_, std::move(assign)});
}

void ReadContext::ResolveReferences() {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& p : pending) {
    auto it = ids_.find(p.id);
    std::string saved = path_;
    // Fail reports path_, so it must point to where the reference was read.
    path_ = p.path;
    if (it == ids_.end()) Fail("dangling reference: no object or component with id \"" + p.id + "\" in this file");
    p.assign(it->second);
    path_ = saved;
  }
}

}  // namespace crumble::host
