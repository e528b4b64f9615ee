// The nodes of a running behaviour tree. A Node is ticked by its parent and answers with a Status;
// a parent that gives up on a running child halts it. Leaves are Tasks: a task's run begins with
// OnStart, OnUpdate is called on every tick of the run (OnStart and the first OnUpdate share a
// tick), and OnEnd follows when the run ends, by its own answer or by a halt.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/bt/bt_status.h"
#include "host/scene_object.h"

namespace crumble::host::bt {

class Node {
 public:
  virtual ~Node() = default;

  /// Runs the node once and remembers its answer.
  Status Tick();
  /// Stops a running node (and its running children); every node reads Inactive afterwards.
  void Halt();
  Status CurrentStatus() const { return status_; }

  /// The XML tag, or the node's "name" attribute when it has one.
  const std::string& Name() const { return name_; }
  int Line() const { return line_; }
  std::vector<std::unique_ptr<Node>>& Children() { return children_; }
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  /// The object the tree runs for.
  SceneObject& Owner() const { return *owner_; }
  template <class T>
  T* GetComponent() const {
    return owner_->GetComponent<T>();
  }

  /// Set up by the tree when it makes the node.
  void Setup(std::string name, int line, SceneObject& owner) {
    name_ = std::move(name);
    line_ = line;
    owner_ = &owner;
  }
  /// Called once for every node when the whole tree has been made (the owner's objects exist).
  virtual void OnAwake() {}

 protected:
  virtual Status OnTick() = 0;
  /// Default: halts every child.
  virtual void OnHalt();
  void HaltChildren();
  /// Halts every child except `index`.
  void HaltChildrenExcept(size_t index);

 private:
  std::vector<std::unique_ptr<Node>> children_;
  std::string name_;
  SceneObject* owner_ = nullptr;
  Status status_ = Status::Inactive;
  int line_ = 0;
};

class Task : public Node {
 public:
  virtual void OnStart() {}
  virtual Status OnUpdate() = 0;
  virtual void OnEnd() {}
  /// Restores the authored values to their defaults (for editors; nothing in play calls it).
  virtual void OnReset() {}

 protected:
  Status OnTick() final;
  void OnHalt() final;
};

}  // namespace crumble::host::bt
