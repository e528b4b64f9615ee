// The typed shared variables of a behaviour tree. Each tree has a blackboard of named entries; a
// task's shared field (Shared<T>) reads and writes either an entry (bound in the tree's XML as
// "{name}") or a value of its own (a literal in the XML, or its default). Entry types are fixed
// when the tree loads: every port that names an entry must agree on its type.
//
// Value types are registered with a name, a reader for XML literals (none for references) and a
// writer for the developer overlay. Registered here: float, int, bool, Vec2 ("x;y") and object (a
// scene object reference, no literal). The game adds its own (see RegisterBlackboardType).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "host/math.h"
#include "host/ref.h"

namespace crumble::host {
class SceneObject;
}

namespace crumble::host::bt {

struct BlackboardType;

struct EntryBase {
  virtual ~EntryBase() = default;
  const BlackboardType* type = nullptr;
};

template <class T>
struct Entry : EntryBase {
  T value{};
};

struct BlackboardType {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  /// A new entry holding the type's default value.
  std::function<std::shared_ptr<EntryBase>()> make;
  /// Reads an XML literal into the entry; false when the text is not a value of the type. Null for
  /// types that have no literals (references).
  std::function<bool(const std::string& text, EntryBase& into)> parse;
  /// The value as text, for the developer overlay.
  std::function<std::string(const EntryBase&)> describe;
  /// Copies one entry's value into another of the same type.
  std::function<void(const EntryBase& from, EntryBase& to)> copy;
};

/// Registers a value type; `parse` may be null.
template <class T>
bool RegisterBlackboardType(std::string name, std::function<bool(const std::string&, T&)> parse,
                            std::function<std::string(const T&)> describe);
void AddBlackboardType(BlackboardType type);
/// The type registered for a C++ type, or null.
const BlackboardType* FindBlackboardType(std::type_index type);

/// A tree's entries by name.
class Blackboard {
 public:
  /// The entry named `key`, made with the type's default value when it is new. Null when an entry
  /// of that name has another type.
  std::shared_ptr<EntryBase> GetOrAdd(const std::string& key, const BlackboardType& type);
  /// Shares another board's entry under `key` (subtree remapping).
  void Alias(const std::string& key, std::shared_ptr<EntryBase> entry) { entries_[key] = std::move(entry); }
  std::shared_ptr<EntryBase> Find(const std::string& key) const;
  template <class T>
  T* Value(const std::string& key) const {
    auto e = std::dynamic_pointer_cast<Entry<T>>(Find(key));
    return e ? &e->value : nullptr;
  }
  const std::map<std::string, std::shared_ptr<EntryBase>>& Entries() const { return entries_; }
  /// "name = value" per entry, in name order.
  std::vector<std::string> Describe() const;

 private:
  std::map<std::string, std::shared_ptr<EntryBase>> entries_;
};

/// A task's shared field: an entry of the tree's blackboard once bound, else a value of its own.
template <class T>
class Shared {
 public:
  Shared() : entry_(std::make_shared<Entry<T>>()) {}
  Shared(T value) : Shared() { entry_->value = std::move(value); }

  const T& Value() const { return entry_->value; }
  void SetValue(T value) { entry_->value = std::move(value); }
  /// Makes the field read and write `entry` from now on.
  void Bind(std::shared_ptr<Entry<T>> entry) {
    if (entry) entry_ = std::move(entry);
  }
  const std::shared_ptr<Entry<T>>& GetEntry() const { return entry_; }

 private:
  std::shared_ptr<Entry<T>> entry_;
};

using SharedFloat = Shared<float>;
using SharedInt = Shared<int>;
using SharedBool = Shared<bool>;
using SharedVector2 = Shared<Vec2>;
using SharedObject = Shared<Ref<SceneObject>>;

template <class T>
bool RegisterBlackboardType(std::string name, std::function<bool(const std::string&, T&)> parse,
                            std::function<std::string(const T&)> describe) {
  BlackboardType type;
  type.name = std::move(name);
  type.type = std::type_index(typeid(T));
  type.make = [] { return std::make_shared<Entry<T>>(); };
  if (parse)
    type.parse = [parse](const std::string& text, EntryBase& into) {
      return parse(text, static_cast<Entry<T>&>(into).value);
    };
  type.describe = [describe](const EntryBase& e) { return describe(static_cast<const Entry<T>&>(e).value); };
  type.copy = [](const EntryBase& from, EntryBase& to) {
    static_cast<Entry<T>&>(to).value = static_cast<const Entry<T>&>(from).value;
  };
  AddBlackboardType(std::move(type));
  return true;
}

}  // namespace crumble::host::bt
