/*
 * Runs and stops behaviour-tree nodes; the status stored by the last tick decides whether a task
 * starts afresh and whether a halt has a run to end.
 */
#include "host/bt/bt_node.h"

namespace crumble::host::bt {

const char* StatusName(Status status) {
  switch (status) {
    case Status::Inactive: return "Inactive";
    case Status::Failure: return "Failure";
    case Status::Success: return "Success";
    case Status::Running: return "Running";
  }
  return "?";
}

Status Node::Tick() {
  status_ = OnTick();
  return status_;
}

void Node::Halt() {
  if (status_ == Status::Running) OnHalt();
  status_ = Status::Inactive;
}

void Node::OnHalt() { HaltChildren(); }

void Node::HaltChildren() {
  for (auto& child : children_) child->Halt();
}

void Node::HaltChildrenExcept(size_t index) {
  for (size_t i = 0; i < children_.size(); ++i)
    if (i != index) children_[i]->Halt();
}

Status Task::OnTick() {
  // Tick stores the new answer after OnTick returns, so this still reads the previous tick's
  // status.
  if (CurrentStatus() != Status::Running) OnStart();
  Status status = OnUpdate();
  if (status != Status::Running) OnEnd();
  return status;
}

void Task::OnHalt() { OnEnd(); }

}  // namespace crumble::host::bt
