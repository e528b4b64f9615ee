// A behaviour-tree file: one or more trees in the XML that common behaviour-tree editors write
// (<root BTCPP_format="4">, <BehaviorTree ID="...">, node elements named after their types, ports
// as attributes, blackboard entries as "{name}", SubTree with port remapping). Everything is checked
// when the file loads: an unknown node, an unknown or mistyped port, a value out of range, a
// missing subtree or a subtree cycle is a ContentError naming the file and the line.
//
// Loaded through the asset store as a content path ("ai/opponent.xml"); each BehaviorTree
// component makes its own running instance (BehaviorTreeInstance) from it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/bt/blackboard.h"
#include "host/bt/bt_registry.h"

namespace crumble::host::bt {

class BehaviorTreeAsset {
 public:
  /// Trees nest at most this deep (subtrees included).
  static constexpr int MaxDepth = 64;

  /// Parses and checks the text of a tree file. Throws ContentError naming `file` and the line.
  static std::shared_ptr<BehaviorTreeAsset> Parse(const std::string& text, const std::string& file);

  const std::string& File() const { return file_; }
  /// The tree that runs (main_tree_to_execute, or the only one).
  const std::string& MainTreeId() const { return trees_[size_t(mainTree_)].id; }
  int TreeCount() const { return int(trees_.size()); }

  // --- The checked definition, for the instances ---------------------------------------------
  struct Binding {
    const PortInfo* port = nullptr;
    std::string key;                     // bound to this entry, or
    std::shared_ptr<EntryBase> literal;  // given this value
  };
  struct Remap {
    std::string childKey;
    std::string parentKey;               // shares the parent's entry, or
    std::shared_ptr<EntryBase> literal;  // starts with this value
  };
  enum class Special { None, SubTree, SetBlackboard };
  struct NodeDef {
    const NodeType* type = nullptr;
    Special special = Special::None;
    std::string name;
    int line = 0;
    std::vector<Binding> bindings;
    std::vector<NodeDef> children;
    // SubTree
    std::string subtreeId;
    int subtree = -1;
    std::vector<Remap> remaps;
    bool autoremap = false;
    // SetBlackboard
    std::string setKey;
    std::string setText;
    std::shared_ptr<EntryBase> setValue;
  };
  struct TreeDef {
    std::string id;
    int line = 0;
    NodeDef root;
    /// Every entry the tree's nodes name, with its type.
    std::map<std::string, const BlackboardType*> keys;
  };
  const TreeDef& Tree(int index) const { return trees_[size_t(index)]; }
  int MainTree() const { return mainTree_; }

 private:
  std::string file_;
  std::vector<TreeDef> trees_;
  int mainTree_ = 0;
  friend class TreeParser;
};

/// One running copy of a tree, for one owner object.
class BehaviorTreeInstance {
 public:
  BehaviorTreeInstance(std::shared_ptr<const BehaviorTreeAsset> asset, SceneObject& owner);
  ~BehaviorTreeInstance();

  /// Ticks the root once; a root that finished starts again at the next tick.
  Status Tick();
  void Halt();
  Node& Root() { return *root_; }
  Blackboard& GetBlackboard() { return *board_; }
  const BehaviorTreeAsset& Asset() const { return *asset_; }
  /// The names from the root down to the deepest running node ("Opponent/ReactiveSequence/...").
  std::string RunningPath() const;

 private:
  std::shared_ptr<const BehaviorTreeAsset> asset_;
  std::unique_ptr<Blackboard> board_;
  std::unique_ptr<Node> root_;
};

}  // namespace crumble::host::bt
