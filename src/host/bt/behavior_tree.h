// The component that runs a behaviour tree for its object: the tree is made before the object's
// first frame (its tasks wake then) and ticked once per frame; a tree whose root finished starts
// again at the next tick. Disabling the component halts the running branch.
#pragma once

#include <memory>

#include "host/bt/behavior_tree_asset.h"
#include "host/component.h"

namespace crumble::host {

class BehaviorTree : public Component {
 public:
  /// The tree file ("ai/opponent.xml"), checked when it loads.
  std::shared_ptr<bt::BehaviorTreeAsset> Tree;

  /// The running tree (null before the first frame or without a tree).
  bt::BehaviorTreeInstance* Instance() const { return instance.get(); }
  bt::Status LastStatus() const { return lastStatus; }

  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  std::unique_ptr<bt::BehaviorTreeInstance> instance;
  bt::Status lastStatus = bt::Status::Inactive;
};

}  // namespace crumble::host
