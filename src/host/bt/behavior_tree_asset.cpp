/*
 * Reads behaviour trees from XML and builds running ones from them. TreeParser turns the text into
 * an asset of tree, node and binding definitions in several passes: nodes first, then subtree
 * links, a cycle check, and last the types of entries that depend on other nodes or trees.
 * BehaviorTreeInstance has Build make nodes and blackboards from those definitions, relying on the
 * parser's checks, and then wakes the nodes. Node types must be added before a file that uses them
 * is parsed.
 */
#include "host/bt/behavior_tree_asset.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <functional>

#include "host/asset_store.h"
#include "host/content_error.h"

namespace crumble::host::bt {

namespace {

/// A SubTree in a running tree: the child tree's root under a blackboard of its own.
class SubTreeNode : public Node {
 public:
  // Names inside the child tree resolve here; Build aliases the mapped ones to entries of the
  // parent's board.
  std::unique_ptr<Blackboard> board = std::make_unique<Blackboard>();

 protected:
  Status OnTick() override { return Children().front()->Tick(); }
};

/// Writes a value into an entry and succeeds.
class SetBlackboardNode : public Node {
 public:
  std::shared_ptr<EntryBase> value;
  std::shared_ptr<EntryBase> target;

 protected:
  Status OnTick() override {
    // Both entries have the type the tree gave this key, so the copy is between like types.
    // `value` is the asset's own literal, shared by all instances made from it, and must stay
    // unchanged.
    value->type->copy(*value, *target);
    return Status::Success;
  }
};

// Tells an entry reference from plain text and gives its name: "{hp}" gives hp, "{=}" gives the
// port's own name, and "{}" is too short and counts as text. The characters are not checked here;
// callers use ValidKeyName for that.
bool IsKey(const std::string& text, const std::string& port, std::string& key) {
  if (text.size() < 3 || text.front() != '{' || text.back() != '}') return false;
  key = text.substr(1, text.size() - 2);
  if (key == "=") key = port;
  return true;
}

bool ValidKeyName(const std::string& key) {
  if (key.empty()) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@';
  });
}

}  // namespace

// Gives the first number of `value` that the limit refuses; `outside` is written only then. Ports
// without a `numbers` function have nothing to compare and pass.
bool PortInfo::FindOutOfRange(const EntryBase& value, double& outside) const {
  if (!numbers) return false;
  for (double v : numbers(value))
    if (!limit.Accepts(v)) {
      outside = v;
      return true;
    }
  return false;
}

const PortInfo* NodeType::FindPort(const std::string& port) const {
  for (const PortInfo& p : ports)
    if (p.name == port) return &p;
  return nullptr;
}

namespace {
std::map<std::string, NodeType>& NodeTypes() {
  // Built on first use, so a type can be added even while other files' static objects are still
  // being set up.
  static std::map<std::string, NodeType> types;
  return types;
}
}  // namespace

// A second type with the same name replaces the first. Parsed trees keep pointers to the type and
// into its ports, so replacing one that a loaded tree uses would leave those bindings dangling.
void AddNodeType(NodeType type) {
  std::string name = type.name;
  NodeTypes()[name] = std::move(type);
}

const NodeType* FindNodeType(const std::string& name) {
  auto it = NodeTypes().find(name);
  return it == NodeTypes().end() ? nullptr : &it->second;
}

// --- Parsing ---------------------------------------------------------------------------------

class TreeParser {
 public:
  TreeParser(const std::string& text, const std::string& file) : text_(text), file_(file) {}

  std::shared_ptr<BehaviorTreeAsset> Run() {
    auto asset = std::make_shared<BehaviorTreeAsset>();
    asset->file_ = file_;
    pugi::xml_document doc;
    // load_buffer parses a copy of its own, so text_ stays intact for LineOf to count lines in.
    pugi::xml_parse_result result = doc.load_buffer(text_.data(), text_.size());
    if (!result)
      Fail(LineOf(size_t(std::max<ptrdiff_t>(0, result.offset))), std::string("XML: ") + result.description());
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "root") != 0)
      Fail(Line(root), "expected a <root> element, found <" + std::string(root.name()) + ">");
    if (std::string(root.attribute("BTCPP_format").value()) != "4")
      Fail(Line(root), "expected BTCPP_format=\"4\" on <root>");
    for (pugi::xml_attribute a : root.attributes())
      if (std::strcmp(a.name(), "BTCPP_format") != 0 && std::strcmp(a.name(), "main_tree_to_execute") != 0)
        Fail(Line(root), "unknown attribute \"" + std::string(a.name()) + "\" on <root>");

    for (pugi::xml_node element : root.children()) {
      if (element.type() != pugi::node_element) continue;
      std::string tag = element.name();
      if (tag == "TreeNodesModel") continue;  // the editors' description of the node types
      if (tag != "BehaviorTree") Fail(Line(element), "unexpected <" + tag + "> (expected <BehaviorTree>)");
      BehaviorTreeAsset::TreeDef tree;
      tree.id = element.attribute("ID").value();
      tree.line = Line(element);
      if (tree.id.empty()) Fail(tree.line, "a <BehaviorTree> needs an ID");
      for (const auto& other : asset->trees_)
        if (other.id == tree.id) Fail(tree.line, "a second tree with the ID \"" + tree.id + "\"");
      std::vector<pugi::xml_node> nodes = ElementChildren(element);
      if (nodes.size() != 1) Fail(tree.line, "the tree \"" + tree.id + "\" needs exactly one root node");
      // Kept at the same index as the tree's definition. These handles point into `doc`, so they
      // are of use only while Run is going.
      trees_.push_back(element);
      asset->trees_.push_back(std::move(tree));
    }
    if (asset->trees_.empty()) Fail(Line(root), "the file holds no <BehaviorTree>");

    std::string main = root.attribute("main_tree_to_execute").value();
    if (!main.empty()) {
      asset->mainTree_ = IndexOf(*asset, main);
      if (asset->mainTree_ < 0) Fail(Line(root), "main_tree_to_execute names no tree: \"" + main + "\"");
    } else if (asset->trees_.size() > 1) {
      Fail(Line(root), "several trees and no main_tree_to_execute");
    }

    // asset->trees_ must not grow from here on, because readers_ is keyed by the addresses of its
    // elements.
    for (size_t t = 0; t < asset->trees_.size(); ++t) {
      BehaviorTreeAsset::TreeDef& tree = asset->trees_[t];
      tree.root = ParseNode(ElementChildren(trees_[t]).front(), tree, 1);
    }
    // Needs the IDs of all trees, as a SubTree may name one further down the file.
    for (auto& tree : asset->trees_) ResolveSubtrees(*asset, tree.root);
    // Must come before the typing passes and any Build: with a cycle there would be no
    // children-first order, and Build would recurse without end.
    CheckCycles(*asset);
    // Children first, so that a subtree's entries are typed before its parents map onto them.
    std::vector<int> order = PostOrder(*asset);
    for (int t : order) TypeSubtreeRemaps(*asset, asset->trees_[size_t(t)], asset->trees_[size_t(t)].root);
    // Last, because a SetBlackboard does not type its entry itself: it takes the type from ports
    // and subtree mappings, which are all known only now.
    for (auto& tree : asset->trees_) TypeSetBlackboard(tree, tree.root);
    return asset;
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& reason) const {
    throw ContentError(file_, "line " + std::to_string(line), reason);
  }
  int LineOf(size_t offset) const {
    offset = std::min(offset, text_.size());
    return 1 + int(std::count(text_.begin(), text_.begin() + ptrdiff_t(offset), '\n'));
  }
  int Line(const pugi::xml_node& node) const { return LineOf(size_t(std::max<ptrdiff_t>(0, node.offset_debug()))); }

  static std::vector<pugi::xml_node> ElementChildren(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c : node.children())
      if (c.type() == pugi::node_element) out.push_back(c);
    return out;
  }
  static int IndexOf(const BehaviorTreeAsset& asset, const std::string& id) {
    for (size_t i = 0; i < asset.trees_.size(); ++i)
      if (asset.trees_[i].id == id) return int(i);
    return -1;
  }

  /// Fixes the type of `key` in `tree`; a second, different type is an error.
  void UseKey(BehaviorTreeAsset::TreeDef& tree, const std::string& key, const BlackboardType* type, int line,
              const std::string& where) {
    if (!ValidKeyName(key)) Fail(line, where + ": \"{" + key + "}\" is not a valid entry name");
    // emplace leaves an entry that is already there, so the first use decides the type and later
    // ones are compared with it. Types are compared by address, which needs one BlackboardType
    // object per type.
    auto [it, added] = tree.keys.emplace(key, type);
    if (!added && it->second != type)
      Fail(line, where + ": the entry {" + key + "} is a " + it->second->name + " elsewhere in the tree \"" + tree.id +
                     "\", not a " + type->name);
  }

  std::shared_ptr<EntryBase> ParseLiteral(const BlackboardType& type, const std::string& text, int line,
                                          const std::string& where) {
    if (!type.parse) Fail(line, where + " takes a blackboard entry (\"{name}\"), not a value");
    std::shared_ptr<EntryBase> entry = type.make();
    // SetBlackboardNode copies through the entry's own type pointer, so the literal needs it.
    entry->type = &type;
    if (!type.parse(text, *entry)) Fail(line, where + ": \"" + text + "\" is not a " + type.name);
    return entry;
  }

  const BlackboardType& TypeOf(const PortInfo& port, int line) {
    const BlackboardType* type = FindBlackboardType(port.valueType);
    if (!type) Fail(line, "the port " + port.name + " has a value type the trees cannot hold");
    return *type;
  }

  // Parses an element and, by recursion, its children, fixing in `tree` the types of the entries
  // that their ports name. SubTree and SetBlackboard return early, as they are not looked up as
  // registered types; their values wait as text until the later passes know the entry's type.
  // Depth starts at 1 for each tree's root, and a SubTree does not add the depth of the tree it
  // names.
  BehaviorTreeAsset::NodeDef ParseNode(const pugi::xml_node& element, BehaviorTreeAsset::TreeDef& tree, int depth) {
    BehaviorTreeAsset::NodeDef def;
    def.line = Line(element);
    if (depth > BehaviorTreeAsset::MaxDepth)
      Fail(def.line, "the tree nests deeper than " + std::to_string(BehaviorTreeAsset::MaxDepth) + " nodes");
    std::string tag = element.name();
    std::string typeName = tag;
    // The older generic form <Action ID="Name"/> names the type in an attribute.
    bool generic = tag == "Action" || tag == "Condition" || tag == "Control" || tag == "Decorator";
    // An Action element with the ID Shoot becomes a node of type Shoot, and the port loop below
    // then skips ID instead of looking for a port of that name.
    if (generic) typeName = element.attribute("ID").value();
    def.name = element.attribute("name") ? element.attribute("name").value() : typeName;
    std::vector<pugi::xml_node> children = ElementChildren(element);

    if (typeName == "SubTree") {
      def.special = BehaviorTreeAsset::Special::SubTree;
      def.subtreeId = element.attribute("ID").value();
      if (def.subtreeId.empty()) Fail(def.line, "a <SubTree> needs the ID of a tree");
      if (!children.empty()) Fail(def.line, "a <SubTree> has no child nodes");
      for (pugi::xml_attribute a : element.attributes()) {
        std::string name = a.name(), value = a.value();
        if (name == "ID" || name == "name" || name == "_description") continue;
        if (name == "_autoremap") {
          if (value != "true" && value != "false") Fail(def.line, "_autoremap must be true or false");
          def.autoremap = value == "true";
          continue;
        }
        // An underscore is legal at the start of an entry name, so without this an unknown option
        // would be taken for a mapping.
        if (!name.empty() && name[0] == '_') Fail(def.line, "unsupported attribute \"" + name + "\"");
        BehaviorTreeAsset::Remap remap;
        remap.childKey = name;
        std::string key;
        // target="{enemy}" ties the child's target to the parent's enemy, target="{=}" to the
        // parent's target, and target="5" is a literal.
        if (IsKey(value, name, key)) {
          if (!ValidKeyName(key)) Fail(def.line, "\"{" + key + "}\" is not a valid entry name");
          remap.parentKey = key;
        } else {
          // Typed once the subtree's entries are known (TypeSubtreeRemaps); the text waits here.
          auto text = std::make_shared<Entry<std::string>>();
          text->value = value;
          remap.literal = std::move(text);
        }
        def.remaps.push_back(std::move(remap));
      }
      return def;
    }
    if (typeName == "SetBlackboard") {
      def.special = BehaviorTreeAsset::Special::SetBlackboard;
      if (!children.empty()) Fail(def.line, "<SetBlackboard> has no child nodes");
      for (pugi::xml_attribute a : element.attributes()) {
        std::string name = a.name(), value = a.value();
        if (name == "name" || name == "_description" || (generic && name == "ID")) continue;
        if (name == "value")
          def.setText = value;
        else if (name == "output_key") {
          std::string key;
          // The key may be written as "{hp}" or as plain hp.
          def.setKey = IsKey(value, name, key) ? key : value;
          if (!ValidKeyName(def.setKey)) Fail(def.line, "output_key: \"" + value + "\" is not a valid entry name");
        } else
          Fail(def.line, "<SetBlackboard> has no port \"" + name + "\" (expected value, output_key)");
      }
      if (def.setKey.empty() || !element.attribute("value"))
        Fail(def.line, "<SetBlackboard> needs value and output_key");
      return def;
    }

    def.type = FindNodeType(typeName);
    if (!def.type) Fail(def.line, "unknown node type \"" + typeName + "\"");
    size_t count = children.size();
    switch (def.type->kind) {
      case NodeKind::Action:
        if (count != 0) Fail(def.line, typeName + " is a leaf and has no child nodes");
        break;
      case NodeKind::Decorator:
        if (count != 1) Fail(def.line, typeName + " needs exactly one child node");
        break;
      case NodeKind::Control:
        if (count == 0) Fail(def.line, typeName + " needs at least one child node");
        break;
    }
    for (pugi::xml_attribute a : element.attributes()) {
      std::string name = a.name(), value = a.value();
      if (name == "name" || name == "_description" || (generic && name == "ID")) continue;
      if (!name.empty() && name[0] == '_') Fail(def.line, "unsupported attribute \"" + name + "\"");
      const PortInfo* port = def.type->FindPort(name);
      if (!port) {
        std::string known;
        for (const PortInfo& p : def.type->ports) known += (known.empty() ? "" : ", ") + p.name;
        Fail(def.line,
             typeName + " has no port \"" + name + "\"" + (known.empty() ? "" : " (expected one of: " + known + ")"));
      }
      const BlackboardType& type = TypeOf(*port, def.line);
      BehaviorTreeAsset::Binding binding;
      binding.port = port;
      std::string where = typeName + "." + name;
      std::string key;
      if (IsKey(value, name, key)) {
        if (port->kind == PortKind::Setting) Fail(def.line, where + " is a setting: it takes a value, not an entry");
        UseKey(tree, key, &type, def.line, where);
        // A port that only writes puts no limit on what others store in the entry, so just the
        // reading ports are recorded.
        if (port->kind == PortKind::Input || port->kind == PortKind::InOut) AddReader(tree, key, port);
        binding.key = key;
      } else {
        binding.literal = ParseLiteral(type, value, def.line, where);
        CheckLimit(*port, *binding.literal, def.line, where);
      }
      def.bindings.push_back(std::move(binding));
    }
    for (const pugi::xml_node& child : children) def.children.push_back(ParseNode(child, tree, depth + 1));
    return def;
  }

  /// A literal that reaches `port` must lie within its limit.
  void CheckLimit(const PortInfo& port, const EntryBase& literal, int line, const std::string& where) const {
    double outside = 0.0;
    if (port.FindOutOfRange(literal, outside))
      Fail(line, where + ": " + host::NumberText(outside) + " is out of range (" + port.name + " must be " +
                     port.limit.Text() + ")");
  }
  /// Remembers that `port` reads the entry `key` of `tree`, for the literals written into it.
  void AddReader(const BehaviorTreeAsset::TreeDef& tree, const std::string& key, const PortInfo* port) {
    if (!port->numbers) return;
    std::vector<const PortInfo*>& readers = readers_[&tree][key];
    if (std::find(readers.begin(), readers.end(), port) == readers.end()) readers.push_back(port);
  }
  // operator[] makes an empty list for an entry without readers, so callers can loop without a
  // test. std::map does not move its values, so the reference holds while other lists are added.
  const std::vector<const PortInfo*>& Readers(const BehaviorTreeAsset::TreeDef& tree, const std::string& key) {
    return readers_[&tree][key];
  }

  void ResolveSubtrees(const BehaviorTreeAsset& asset, BehaviorTreeAsset::NodeDef& def) {
    if (def.special == BehaviorTreeAsset::Special::SubTree) {
      def.subtree = IndexOf(asset, def.subtreeId);
      if (def.subtree < 0) Fail(def.line, "no tree with the ID \"" + def.subtreeId + "\" for this SubTree");
    }
    for (auto& child : def.children) ResolveSubtrees(asset, child);
  }

  static void SubtreeUses(const BehaviorTreeAsset::NodeDef& def, std::vector<const BehaviorTreeAsset::NodeDef*>& out) {
    if (def.special == BehaviorTreeAsset::Special::SubTree) out.push_back(&def);
    for (const auto& child : def.children) SubtreeUses(child, out);
  }

  // Walks depth first from each tree, so that trees the main one does not reach are checked too.
  // Meeting a tree in state 1 means it is on the current path; one in state 2 was merely used
  // before, which is allowed.
  void CheckCycles(const BehaviorTreeAsset& asset) {
    std::vector<int> state(asset.trees_.size(), 0);  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(int)> visit = [&](int t) {
      state[size_t(t)] = 1;
      path.push_back(asset.trees_[size_t(t)].id);
      std::vector<const BehaviorTreeAsset::NodeDef*> uses;
      SubtreeUses(asset.trees_[size_t(t)].root, uses);
      for (const auto* use : uses) {
        if (state[size_t(use->subtree)] == 1) {
          std::string cycle;
          bool on = false;
          for (const auto& id : path) {
            // Leaves out the trees that only lead to the cycle: with the path Main, A, B and B
            // using A, the text is "A -> B -> A".
            on = on || id == use->subtreeId;
            if (on) cycle += id + " -> ";
          }
          Fail(use->line, "subtree cycle: " + cycle + use->subtreeId);
        }
        if (state[size_t(use->subtree)] == 0) visit(use->subtree);
      }
      path.pop_back();
      state[size_t(t)] = 2;
    };
    for (size_t t = 0; t < asset.trees_.size(); ++t)
      if (state[t] == 0) visit(int(t));
  }

  // Puts each tree after the trees it uses. If tree 0 uses 1 and 1 uses 2, the order is 2, 1, 0.
  static std::vector<int> PostOrder(const BehaviorTreeAsset& asset) {
    std::vector<int> order;
    std::vector<bool> seen(asset.trees_.size(), false);
    std::function<void(int)> visit = [&](int t) {
      seen[size_t(t)] = true;
      std::vector<const BehaviorTreeAsset::NodeDef*> uses;
      SubtreeUses(asset.trees_[size_t(t)].root, uses);
      for (const auto* use : uses)
        if (!seen[size_t(use->subtree)]) visit(use->subtree);
      order.push_back(t);
    };
    for (size_t t = 0; t < asset.trees_.size(); ++t)
      if (!seen[t]) visit(int(t));
    return order;
  }

  // Carries types and limits from the child tree up to this one. If a child port reads hp with a
  // limit of 0..10 and the SubTree maps hp to {life}, life gets hp's type and that port as a
  // reader, so a SetBlackboard of 20 into life fails at load.
  void TypeSubtreeRemaps(const BehaviorTreeAsset& asset, BehaviorTreeAsset::TreeDef& tree,
                         BehaviorTreeAsset::NodeDef& def) {
    if (def.special == BehaviorTreeAsset::Special::SubTree) {
      const BehaviorTreeAsset::TreeDef& child = asset.trees_[size_t(def.subtree)];
      for (auto& remap : def.remaps) {
        auto it = child.keys.find(remap.childKey);
        if (it == child.keys.end())
          Fail(def.line, "the tree \"" + child.id + "\" has no entry \"" + remap.childKey + "\" to map");
        std::string where = "SubTree " + child.id + "." + remap.childKey;
        if (!remap.parentKey.empty()) {
          UseKey(tree, remap.parentKey, it->second, def.line, where);
          // The child's list is read while this tree's grows; they are different lists, since a
          // tree that uses itself was refused as a cycle.
          for (const PortInfo* reader : Readers(child, remap.childKey)) AddReader(tree, remap.parentKey, reader);
        } else {
          // ParseNode stored the text as a string entry, which this cast relies on. It is copied
          // out because the next line replaces that entry, so the pass may visit each node only
          // once.
          std::string text = static_cast<Entry<std::string>&>(*remap.literal).value;
          remap.literal = ParseLiteral(*it->second, text, def.line, where);
          for (const PortInfo* reader : Readers(child, remap.childKey))
            CheckLimit(*reader, *remap.literal, def.line, where);
        }
      }
      // Adds the child's remaining entries to this tree under the same names, so that trees
      // further up can map them in turn.
      if (def.autoremap)
        for (const auto& [key, type] : child.keys) {
          const auto& name = key;  // clang 14 lets no lambda capture a structured binding
          bool explicitlyMapped =
              std::any_of(def.remaps.begin(), def.remaps.end(), [&](const auto& r) { return r.childKey == name; });
          if (!explicitlyMapped) {
            UseKey(tree, key, type, def.line, "SubTree " + child.id + " (autoremap)");
            for (const PortInfo* reader : Readers(child, key)) AddReader(tree, key, reader);
          }
        }
    }
    for (auto& c : def.children) TypeSubtreeRemaps(asset, tree, c);
  }

  void TypeSetBlackboard(BehaviorTreeAsset::TreeDef& tree, BehaviorTreeAsset::NodeDef& def) {
    if (def.special == BehaviorTreeAsset::Special::SetBlackboard) {
      auto it = tree.keys.find(def.setKey);
      if (it == tree.keys.end())
        Fail(def.line, "SetBlackboard: no port of the tree \"" + tree.id + "\" uses the entry {" + def.setKey +
                           "}, so its type is unknown");
      def.setValue = ParseLiteral(*it->second, def.setText, def.line, "SetBlackboard.value");
      // The literal must suit each numeric port recorded as reading the entry, including those in
      // subtrees it is mapped into.
      for (const PortInfo* reader : Readers(tree, def.setKey))
        CheckLimit(*reader, *def.setValue, def.line, "SetBlackboard.value");
    }
    for (auto& c : def.children) TypeSetBlackboard(tree, c);
  }

  // A reference, so the text must outlive the parser, as it does in Parse.
  const std::string& text_;
  std::string file_;
  std::vector<pugi::xml_node> trees_;
  /// Per tree and entry: the numeric ports that read it.
  std::map<const BehaviorTreeAsset::TreeDef*, std::map<std::string, std::vector<const PortInfo*>>> readers_;
};

std::shared_ptr<BehaviorTreeAsset> BehaviorTreeAsset::Parse(const std::string& text, const std::string& file) {
  return TreeParser(text, file).Run();
}

// --- Instances -------------------------------------------------------------------------------

namespace {

// Makes the node for `def` and its children, binding ports to entries of `board`. The at() lookups
// and the pointers used without a test depend on the parser having typed the keys and resolved the
// subtrees.
std::unique_ptr<Node> Build(const BehaviorTreeAsset& asset, const BehaviorTreeAsset::NodeDef& def,
                            const BehaviorTreeAsset::TreeDef& tree, Blackboard& board, SceneObject& owner) {
  std::unique_ptr<Node> node;
  switch (def.special) {
    case BehaviorTreeAsset::Special::SubTree: {
      auto sub = std::make_unique<SubTreeNode>();
      const BehaviorTreeAsset::TreeDef& child = asset.Tree(def.subtree);
      for (const auto& remap : def.remaps) {
        const BlackboardType& type = *child.keys.at(remap.childKey);
        if (!remap.parentKey.empty()) {
          // Both boards then share one entry, so a write on either side is seen on the other.
          sub->board->Alias(remap.childKey, board.GetOrAdd(remap.parentKey, type));
        } else {
          // A literal is copied in when the instance is built, not at each tick, so a value the
          // child writes over it stays.
          type.copy(*remap.literal, *sub->board->GetOrAdd(remap.childKey, type));
        }
      }
      if (def.autoremap)
        for (const auto& [key, type] : child.keys)
          if (!sub->board->Find(key)) sub->board->Alias(key, board.GetOrAdd(key, *type));
      // Gives the child private entries for the keys left over. It must follow the autoremap step,
      // whose Find would otherwise see every key as present and map none.
      for (const auto& [key, type] : child.keys) sub->board->GetOrAdd(key, *type);
      sub->Children().push_back(Build(asset, child.root, child, *sub->board, owner));
      node = std::move(sub);
      break;
    }
    case BehaviorTreeAsset::Special::SetBlackboard: {
      auto set = std::make_unique<SetBlackboardNode>();
      set->value = def.setValue;
      set->target = board.GetOrAdd(def.setKey, *tree.keys.at(def.setKey));
      node = std::move(set);
      break;
    }
    case BehaviorTreeAsset::Special::None: {
      node = def.type->make();
      for (const auto& binding : def.bindings) {
        if (binding.literal)
          binding.port->assign(*node, *binding.literal);
        else
          binding.port->bind(*node, board.GetOrAdd(binding.key, *FindBlackboardType(binding.port->valueType)));
      }
      for (const auto& child : def.children) node->Children().push_back(Build(asset, child, tree, board, owner));
      break;
    }
  }
  node->Setup(def.name, def.line, owner);
  return node;
}

// Children wake before their parent. The constructor calls this once the whole tree is built, so
// Setup has run and ports are bound on all nodes by the first OnAwake.
void AwakeAll(Node& node) {
  for (auto& child : node.Children()) AwakeAll(*child);
  node.OnAwake();
}

}  // namespace

BehaviorTreeInstance::BehaviorTreeInstance(std::shared_ptr<const BehaviorTreeAsset> asset, SceneObject& owner)
    : asset_(std::move(asset)), board_(std::make_unique<Blackboard>()) {
  const BehaviorTreeAsset::TreeDef& main = asset_->Tree(asset_->MainTree());
  for (const auto& [key, type] : main.keys) board_->GetOrAdd(key, *type);
  root_ = Build(*asset_, main.root, main, *board_, owner);
  AwakeAll(*root_);
}

BehaviorTreeInstance::~BehaviorTreeInstance() = default;

Status BehaviorTreeInstance::Tick() { return root_->Tick(); }

void BehaviorTreeInstance::Halt() { root_->Halt(); }

// Follows the first running child at each level, giving something like Main/Fight/Shoot. The name
// is added before the status is tested, so a tree that is not running still shows its root.
std::string BehaviorTreeInstance::RunningPath() const {
  std::string path = asset_->MainTreeId();
  const Node* node = root_.get();
  while (node) {
    path += "/" + node->Name();
    const Node* next = nullptr;
    for (const auto& child : node->Children())
      if (child->CurrentStatus() == Status::Running) {
        next = child.get();
        break;
      }
    if (node->CurrentStatus() != Status::Running) break;
    node = next;
  }
  return path;
}

namespace {
const bool registered = RegisterAssetLoader<BehaviorTreeAsset>([](const AssetLoadRequest& request) {
  std::string text;
  {
    std::FILE* f = std::fopen(request.file.c_str(), "rb");
    if (!f) throw ContentError(request.contentPath, "", "cannot open the file");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
      text.append(buffer, n);
      // Tested after each block, so a file of exactly 8 MiB passes and a larger one is given up at
      // most 4096 bytes past the limit.
      if (text.size() > (8u << 20)) {
        std::fclose(f);
        throw ContentError(request.contentPath, "", "the file is larger than 8 MiB");
      }
    }
    std::fclose(f);
  }
  return BehaviorTreeAsset::Parse(text, request.contentPath);
});
}  // namespace

}  // namespace crumble::host::bt
