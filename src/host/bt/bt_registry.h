// The node types a tree's XML may name, with their ports. Built-in controls and decorators, the
// runtime's movement tasks and the game's tasks all register here, from static initialisers:
//
//   static const bool registered = bt::RegisterTask<FindCharacterInRadius>("FindCharacterInRadius", [](auto& t) {
//     t.Setting("Factor", &FindCharacterInRadius::Factor, host::Between(0, 1000))
//      .Input("Radius", &FindCharacterInRadius::Radius, host::AtLeast(0))
//      .Output("Result", &FindCharacterInRadius::Result);
//   });
//
// A setting takes a literal only; a shared port takes a literal or an entry "{name}". The limit of
// a number (each part of a vector) is checked against every literal that reaches the port: its own
// attribute, a SetBlackboard value of its entry, a subtree's literal remap.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "host/bt/blackboard.h"
#include "host/bt/bt_node.h"
#include "host/field_codec.h"

namespace crumble::host::bt {

enum class NodeKind { Action, Control, Decorator };
enum class PortKind { Setting, Input, Output, InOut };

struct PortInfo {
  std::string name;
  PortKind kind = PortKind::Input;
  std::type_index valueType = std::type_index(typeid(void));
  /// The range of a number, or of each part of a vector, checked at load.
  Limit limit;
  /// Writes a parsed literal (an entry of the port's type) into the node.
  std::function<void(Node&, const EntryBase&)> assign;
  /// Binds a shared port to a blackboard entry of the port's type (null for settings).
  std::function<void(Node&, const std::shared_ptr<EntryBase>&)> bind;
  /// The numbers of a value for the range check (null for values that are no numbers).
  std::function<std::vector<double>(const EntryBase&)> numbers;
  /// The first number of `value` outside the limit; false when all lie within it.
  bool FindOutOfRange(const EntryBase& value, double& outside) const;
};

struct NodeType {
  std::string name;
  NodeKind kind = NodeKind::Action;
  std::vector<PortInfo> ports;
  std::function<std::unique_ptr<Node>()> make;

  const PortInfo* FindPort(const std::string& port) const;
};

void AddNodeType(NodeType type);
/// The type registered under `name`, or null.
const NodeType* FindNodeType(const std::string& name);

template <class T>
class NodeTypeBuilder {
 public:
  explicit NodeTypeBuilder(NodeType& type) : type_(type) {}

  /// An authored value written as a literal, optionally within a limit.
  template <class U, class Base>
  requires std::is_base_of_v<Base, T> NodeTypeBuilder& Setting(const std::string& name, U Base::*member,
                                                               Limit limit = {}) {
    PortInfo p = Port<U>(name, PortKind::Setting, limit);
    p.assign = [member](Node& n, const EntryBase& e) {
      static_cast<Base&>(static_cast<T&>(n)).*member = static_cast<const Entry<U>&>(e).value;
    };
    type_.ports.push_back(std::move(p));
    return *this;
  }
  template <class U, class Base>
  requires std::is_base_of_v<Base, T> NodeTypeBuilder& Input(const std::string& name, Shared<U> Base::*member,
                                                             Limit limit = {}) {
    return SharedPort(name, PortKind::Input, member, limit);
  }
  template <class U, class Base>
  requires std::is_base_of_v<Base, T> NodeTypeBuilder& Output(const std::string& name, Shared<U> Base::*member) {
    return SharedPort(name, PortKind::Output, member, Limit{});
  }
  template <class U, class Base>
  requires std::is_base_of_v<Base, T> NodeTypeBuilder& InOut(const std::string& name, Shared<U> Base::*member,
                                                             Limit limit = {}) {
    return SharedPort(name, PortKind::InOut, member, limit);
  }

 private:
  template <class U>
  static PortInfo Port(const std::string& name, PortKind kind, Limit limit) {
    PortInfo p;
    p.name = name;
    p.kind = kind;
    p.valueType = std::type_index(typeid(U));
    p.limit = limit;
    if constexpr (std::is_arithmetic_v<U> && !std::is_same_v<U, bool>)
      p.numbers = [](const EntryBase& e) { return std::vector<double>{double(static_cast<const Entry<U>&>(e).value)}; };
    else if constexpr (std::is_same_v<U, Vec2>)
      p.numbers = [](const EntryBase& e) {
        const Vec2& v = static_cast<const Entry<U>&>(e).value;
        return std::vector<double>{double(v.x), double(v.y)};
      };
    return p;
  }
  template <class U, class Base>
  NodeTypeBuilder& SharedPort(const std::string& name, PortKind kind, Shared<U> Base::*member, Limit limit) {
    PortInfo p = Port<U>(name, kind, limit);
    p.assign = [member](Node& n, const EntryBase& e) {
      (static_cast<Base&>(static_cast<T&>(n)).*member).SetValue(static_cast<const Entry<U>&>(e).value);
    };
    p.bind = [member](Node& n, const std::shared_ptr<EntryBase>& e) {
      (static_cast<Base&>(static_cast<T&>(n)).*member).Bind(std::static_pointer_cast<Entry<U>>(e));
    };
    type_.ports.push_back(std::move(p));
    return *this;
  }

  NodeType& type_;
};

template <class T>
bool RegisterNode(std::string name, NodeKind kind, std::function<void(NodeTypeBuilder<T>&)> describe = {}) {
  static_assert(std::is_base_of_v<Node, T>, "only nodes can be registered as nodes");
  NodeType type;
  type.name = std::move(name);
  type.kind = kind;
  type.make = [] { return std::make_unique<T>(); };
  if (describe) {
    NodeTypeBuilder<T> builder(type);
    describe(builder);
  }
  AddNodeType(std::move(type));
  return true;
}

/// Registers a leaf task.
template <class T>
bool RegisterTask(std::string name, std::function<void(NodeTypeBuilder<T>&)> describe = {}) {
  return RegisterNode<T>(std::move(name), NodeKind::Action, std::move(describe));
}

}  // namespace crumble::host::bt
