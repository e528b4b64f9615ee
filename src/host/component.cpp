/*
 * Keeps OnEnable and OnDisable calls paired as the enabled flag changes, and ties routines to
 * their component's life: routines_ holds the states by which handles find them, and the
 * destructor stops those left.
 */
#include "host/component.h"

#include <algorithm>

#include "host/engine.h"
#include "host/scene_object.h"

namespace crumble::host {

Component::~Component() {
  for (auto& r : routines_) r->Stop();
}

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && owner_ && owner_->ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Here only the flag changes; Engine::ActivateComponent reads it when the object next becomes
  // active.
  if (!owner_ || !owner_->ActiveInHierarchy() || !awoken_ || destroyed_) return;
  if (enabled) {
    // Set before the hook, so that a component disabling itself inside OnEnable still gets
    // OnDisable.
    enabledHookCalled_ = true;
    OnEnable();
  } else if (enabledHookCalled_) {
    enabledHookCalled_ = false;
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!owner_ || !owner_->ActiveInHierarchy() || destroyed_) return {};
  std::erase_if(routines_, [](const auto& r) { return !r->running; });
  auto state = std::make_shared<RoutineState>();
  state->host = this;
  // Listed before its first step runs, so that step can already stop it.
  routines_.push_back(state);
  RoutineScheduler::Start(state, std::move(routine));
  return RoutineHandle(state);
}

void Component::StopRoutine(const RoutineHandle& handle) {
  if (!handle) return;
  auto it = std::find(routines_.begin(), routines_.end(), handle.State());
  if (it == routines_.end()) return;
  (*it)->Stop();
}

void Component::StopAllRoutines() {
  auto all = routines_;
  for (auto& r : all) r->Stop();
  std::erase_if(routines_, [](const auto& r) { return !r->running; });
}

}  // namespace crumble::host
