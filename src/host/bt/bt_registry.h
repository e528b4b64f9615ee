// The node types a tree's XML may name, with their ports. Built-in controls and decorators, the
// runtime's movement tasks and the game's tasks all register here, from static initialisers:
//
//   static const bool registered = bt::RegisterTask<FindCharacterInRadius>("FindCharacterInRadius", [](auto& t) {
//     t.Setting("Factor", &FindCharacterInRadius::Factor, 0.0, 1000.0)
//      .Input("Radius", &FindCharacterInRadius::Radius)
//      .Output("Result", &FindCharacterInRadius::Result);
//   });
//
// A setting takes a literal only; a shared port takes a literal or an entry "{name}".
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

namespace crumble::host::bt {

enum class NodeKind { Action, Control, Decorator };
enum class PortKind { Setting, Input, Output, InOut };

struct PortInfo {
  std::string name;
  PortKind kind = PortKind::Input;
  std::type_index valueType = std::type_index(typeid(void));
  /// Inclusive range of a number, checked at load.
  double minimum = -std::numeric_limits<double>::infinity();
  double maximum = std::numeric_limits<double>::infinity();
  /// Writes a parsed literal (an entry of the port's type) into the node.
  std::function<void(Node&, const EntryBase&)> assign;
  /// Binds a shared port to a blackboard entry of the port's type (null for settings).
  std::function<void(Node&, const std::shared_ptr<EntryBase>&)> bind;
  /// The value as a number for the range check (null for non-numbers).
  std::function<double(const EntryBase&)> number;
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

  /// An authored value written as a literal, optionally with an inclusive range.
  template <class U, class Base>
    requires std::is_base_of_v<Base, T>
  NodeTypeBuilder& Setting(const std::string& name, U Base::*member,
                           double minimum = -std::numeric_limits<double>::infinity(),
                           double maximum = std::numeric_limits<double>::infinity()) {
    PortInfo p = Port<U>(name, PortKind::Setting, minimum, maximum);
    p.assign = [member](Node& n, const EntryBase& e) {
      static_cast<Base&>(static_cast<T&>(n)).*member = static_cast<const Entry<U>&>(e).value;
    };
    type_.ports.push_back(std::move(p));
    return *this;
  }
  template <class U, class Base>
    requires std::is_base_of_v<Base, T>
  NodeTypeBuilder& Input(const std::string& name, Shared<U> Base::*member,
                         double minimum = -std::numeric_limits<double>::infinity(),
                         double maximum = std::numeric_limits<double>::infinity()) {
    return SharedPort(name, PortKind::Input, member, minimum, maximum);
  }
  template <class U, class Base>
    requires std::is_base_of_v<Base, T>
  NodeTypeBuilder& Output(const std::string& name, Shared<U> Base::*member) {
    return SharedPort(name, PortKind::Output, member, -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity());
  }
  template <class U, class Base>
    requires std::is_base_of_v<Base, T>
  NodeTypeBuilder& InOut(const std::string& name, Shared<U> Base::*member) {
    return SharedPort(name, PortKind::InOut, member, -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity());
  }

 private:
  template <class U>
  static PortInfo Port(const std::string& name, PortKind kind, double minimum, double maximum) {
    PortInfo p;
    p.name = name;
    p.kind = kind;
    p.valueType = std::type_index(typeid(U));
    p.minimum = minimum;
    p.maximum = maximum;
    if constexpr (std::is_arithmetic_v<U> && !std::is_same_v<U, bool>)
      p.number = [](const EntryBase& e) { return double(static_cast<const Entry<U>&>(e).value); };
    return p;
  }
  template <class U, class Base>
  NodeTypeBuilder& SharedPort(const std::string& name, PortKind kind, Shared<U> Base::*member, double minimum,
                              double maximum) {
    PortInfo p = Port<U>(name, kind, minimum, maximum);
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
