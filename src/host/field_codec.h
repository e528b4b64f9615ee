// Readers of authored field values from JSON, one per C++ field type:
//   bool, integers, floats         JSON booleans and numbers (integers must be whole and in range)
//   std::string                    JSON strings
//   Vec2, Vec3, Vec4/Rgba, Vec3i   arrays of 2, 3, 4 numbers ("#rrggbb" or "#rrggbbaa" for colours)
//   Quat                           [x, y, z] Euler degrees or [x, y, z, w]
//   enums                          their registered names (RegisterEnum) or integers
//   std::vector<T>                 arrays
//   Ref<T>                         "#id" of an object or component of the same file, or null
//   std::shared_ptr<T>             content path of an asset ("voxels/house.json"), or null
//   registered structs             objects with their fields (RegisterStruct)
//
// Every authored size, count, radius, power, duration and index takes its range where it is
// registered, and the loader refuses a value outside it with the file and the JSON place:
//
//   type.Field("ScanBufferSize", &VoxelCharacter::ScanBufferSize, host::Between(1, 65536))
//       .Field("GatheringDelay", &VoxelCharacter::GatheringDelay, host::AtLeast(0))
//       .Field("FieldOfView", &Camera::FieldOfView, host::Between(1, 179))
//       .Check([](const Camera& c, host::ReadContext& ctx) { ... ctx.Fail("...") ... });
//
// A limit on a vector, a colour or a list applies to each of its numbers. `Check` runs once all
// of an object's authored fields are read, for rules between fields (FarClipPlane > NearClipPlane).
//
// Codecs run on the main thread while content is built (assets load through the current engine); a
// Ref is filled later, by ReadContext::ResolveReferences, so its field and the context must outlive
// that call.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/math.h"
#include "host/read_context.h"
#include "host/ref.h"

namespace crumble::host {

using Json = nlohmann::json;

template <class T, class Enable = void>
struct FieldCodec;

/// Types with a codec of their own below, kept out of the registered-struct codec.
template <class T>
struct HasOwnCodec : std::false_type {};
template <class T>
struct HasOwnCodec<std::vector<T>> : std::true_type {};
template <class T>
struct HasOwnCodec<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct HasOwnCodec<Ref<T>> : std::true_type {};

// --- Enums -----------------------------------------------------------------------------------

template <class E>
std::map<std::string, long long>& EnumNames() {
  static std::map<std::string, long long> names;
  return names;
}

/// Registers the names designers write for an enum's values.
template <class E>
bool RegisterEnum(std::initializer_list<std::pair<const char*, E>> values) {
  for (auto& [name, value] : values) EnumNames<E>()[name] = static_cast<long long>(value);
  return true;
}

// --- Authored ranges ---------------------------------------------------------------------------

/// The range an authored number must lie in. Build one with Between, AtLeast or Above, and narrow
/// it further with AtMost or Below: `Above(0).AtMost(1000)`.
struct Limit {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool minExclusive = false;
  bool maxExclusive = false;

  bool Accepts(double value) const;
  /// "0..31", "> 0", ">= 1 and <= 65536"
  std::string Text() const;
  Limit AtMost(double bound) const;
  Limit Below(double bound) const;
};
/// min <= value <= max
Limit Between(double min, double max);
/// value >= min
Limit AtLeast(double min);
/// value > min
Limit Above(double min);

/// A number's short text for messages ("0.25", "2147483647", "1e+39").
std::string NumberText(double value);
[[noreturn]] void FailLimit(double value, const Limit& limit, ReadContext& ctx);

template <class T>
void CheckLimit(const T& value, const Limit& limit, ReadContext& ctx) {
  if constexpr (std::is_arithmetic_v<T>) {
    if (!limit.Accepts(double(value))) FailLimit(double(value), limit, ctx);
  } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4>) {
    for (int i = 0; i < int(T::length()); ++i) {
      ReadContext::Scope scope(ctx, size_t(i));
      CheckLimit(value[i], limit, ctx);
    }
  } else if constexpr (std::is_same_v<T, Vec3i>) {
    const int32_t parts[3] = {value.x, value.y, value.z};
    for (size_t i = 0; i < 3; ++i) {
      ReadContext::Scope scope(ctx, i);
      CheckLimit(parts[i], limit, ctx);
    }
  } else {
    static_assert(HasOwnCodec<T>::value, "a Limit applies to numbers, vectors of numbers and lists of them");
    for (size_t i = 0; i < value.size(); ++i) {
      ReadContext::Scope scope(ctx, i);
      CheckLimit(value[i], limit, ctx);
    }
  }
}

// --- Registered structs ----------------------------------------------------------------------

using FieldReader = std::function<void(void* owner, const Json& value, ReadContext& ctx)>;

struct TypeFields {
  std::string typeName;
  std::map<std::string, FieldReader> readers;
  std::vector<std::string> order;
  /// Rules between fields, run after every ReadAll.
  std::vector<std::function<void(void* owner, ReadContext& ctx)>> checks;
  /// The fields that name one asset by its content path (std::shared_ptr<T>), with the asset's
  /// type: what a file of objects will load can be known before it is built.
  std::map<std::string, std::type_index> assetFields;
  /// The fields that name a list of assets of one type (std::vector<std::shared_ptr<T>>).
  std::map<std::string, std::type_index> assetListFields;

  /// Reads every member of `object` except the keys in `skip`, then runs the checks; an unknown
  /// key fails.
  void ReadAll(void* owner, const Json& object, ReadContext& ctx, std::initializer_list<const char*> skip) const;
};

template <class Owner>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeFields& fields) : fields_(fields) {}

  /// An authored data member, read with the codec of its type.
  template <class F, class Base>
  requires std::is_base_of_v<Base, Owner> TypeBuilder& Field(const std::string& name, F Base::*member) {
    Add(name, [member](void* owner, const Json& value, ReadContext& ctx) {
      Base& target = *static_cast<Owner*>(owner);
      FieldCodec<F>::Read(target.*member, value, ctx);
    });
    NoteAsset<F>(name);
    return *this;
  }
  /// An authored data member whose numbers must lie within `limit`.
  template <class F, class Base>
  requires std::is_base_of_v<Base, Owner> TypeBuilder& Field(const std::string& name, F Base::*member, Limit limit) {
    Add(name, [member, limit](void* owner, const Json& value, ReadContext& ctx) {
      F read{};
      FieldCodec<F>::Read(read, value, ctx);
      CheckLimit(read, limit, ctx);
      Base& target = *static_cast<Owner*>(owner);
      target.*member = std::move(read);
    });
    return *this;
  }
  /// Shorthand for an authored number within [minimum, maximum]: Field(name, member, Between(...)).
  template <class F, class Base>
  requires std::is_base_of_v<Base, Owner> && std::is_arithmetic_v<F> TypeBuilder& Field(const std::string& name,
                                                                                        F Base::*member, F minimum,
                                                                                        F maximum) {
    return Field(name, member, Between(double(minimum), double(maximum)));
  }
  /// An authored value that must pass `check`; one that does not fails saying it must be `what`.
  template <class F, class Base, class Check>
  requires std::is_base_of_v<Base, Owner> TypeBuilder& FieldWhere(const std::string& name, F Base::*member, Check check,
                                                                  const std::string& what) {
    Add(name, [member, check, what](void* owner, const Json& value, ReadContext& ctx) {
      F read{};
      FieldCodec<F>::Read(read, value, ctx);
      if (!check(read)) ctx.Fail("the value " + value.dump() + " must be " + what);
      Base& target = *static_cast<Owner*>(owner);
      target.*member = read;
    });
    return *this;
  }
  /// An authored property written through a setter (`SetVoxelSize(0.25f)`).
  template <class F, class Base>
  requires std::is_base_of_v<Base, Owner> TypeBuilder& Setter(const std::string& name, void (Base::*setter)(F)) {
    Add(name, [setter](void* owner, const Json& value, ReadContext& ctx) {
      std::decay_t<F> v{};
      FieldCodec<std::decay_t<F>>::Read(v, value, ctx);
      (static_cast<Owner*>(owner)->*setter)(v);
    });
    NoteAsset<std::decay_t<F>>(name);
    return *this;
  }
  /// An authored property written through a setter, whose numbers must lie within `limit`.
  template <class F, class Base>
  requires std::is_base_of_v<Base, Owner> TypeBuilder& Setter(const std::string& name, void (Base::*setter)(F),
                                                              Limit limit) {
    Add(name, [setter, limit](void* owner, const Json& value, ReadContext& ctx) {
      std::decay_t<F> v{};
      FieldCodec<std::decay_t<F>>::Read(v, value, ctx);
      CheckLimit(v, limit, ctx);
      (static_cast<Owner*>(owner)->*setter)(v);
    });
    return *this;
  }
  /// A rule between fields, run once all of the object's authored fields are read; it fails with
  /// ctx.Fail("...").
  TypeBuilder& Check(std::function<void(const Owner&, ReadContext&)> check) {
    fields_.checks.push_back(
        [check = std::move(check)](void* owner, ReadContext& ctx) { check(*static_cast<const Owner*>(owner), ctx); });
    return *this;
  }

 private:
  void Add(const std::string& name, FieldReader reader) {
    if (!fields_.readers.count(name)) fields_.order.push_back(name);
    fields_.readers[name] = std::move(reader);
    fields_.assetFields.erase(name);
    fields_.assetListFields.erase(name);
  }
  template <class F>
  void NoteAsset(const std::string& name) {
    if constexpr (IsAssetField<F>::value)
      fields_.assetFields.insert_or_assign(name, std::type_index(typeid(typename IsAssetField<F>::Asset)));
    if constexpr (IsAssetListField<F>::value)
      fields_.assetListFields.insert_or_assign(name, std::type_index(typeid(typename IsAssetListField<F>::Asset)));
  }
  template <class F>
  struct IsAssetField : std::false_type {};
  template <class A>
  struct IsAssetField<std::shared_ptr<A>> : std::true_type {
    using Asset = std::remove_const_t<A>;
  };
  template <class F>
  struct IsAssetListField : std::false_type {};
  template <class A>
  struct IsAssetListField<std::vector<std::shared_ptr<A>>> : std::true_type {
    using Asset = std::remove_const_t<A>;
  };
  TypeFields& fields_;
};

std::map<std::type_index, TypeFields>& StructRegistry();

/// Registers a plain struct whose fields are authored as a JSON object.
template <class T>
bool RegisterStruct(std::string name, std::function<void(TypeBuilder<T>&)> describe) {
  TypeFields& fields = StructRegistry()[std::type_index(typeid(T))];
  fields.typeName = std::move(name);
  TypeBuilder<T> builder(fields);
  describe(builder);
  return true;
}

// --- Helpers ---------------------------------------------------------------------------------

const char* JsonTypeName(const Json& value);
/// A found value for an error message: its kind and a short excerpt ("array of 3 [1, [...], 2]",
/// "string \"abc...\""), bounded in length and never walking deep nesting.
std::string DescribeJson(const Json& value);
[[noreturn]] void FailType(const Json& value, const char* expected, ReadContext& ctx);
/// Calls `read(key, value)` for each member of a JSON object, in file order, each inside its own
/// JSON-path scope; a member not named in `known` is an error.
template <class F>
void ForEachMember(const Json& object, ReadContext& ctx, std::initializer_list<const char*> known, F&& read) {
  if (!object.is_object()) FailType(object, "an object", ctx);
  for (auto it = object.begin(); it != object.end(); ++it) {
    ReadContext::Scope scope(ctx, it.key());
    if (std::find_if(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }) == known.end())
      ctx.Fail("unknown field \"" + it.key() + "\"");
    read(it.key(), it.value());
  }
}
float ReadFloat(const Json& value, ReadContext& ctx);
/// Reads an array of exactly `count` numbers.
void ReadFloats(const Json& value, float* out, int count, ReadContext& ctx);
Rgba ReadColor(const Json& value, ReadContext& ctx);
/// "#id" → "id"; fails for anything else.
std::string ReadReferenceId(const Json& value, ReadContext& ctx);
/// Loads an asset of type `type` through the current engine's asset store.
std::shared_ptr<void> LoadAssetForField(std::type_index type, const std::string& contentPath, ReadContext& ctx);

// --- Codecs ----------------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
  static void Read(bool& out, const Json& v, ReadContext& ctx) {
    if (!v.is_boolean()) FailType(v, "a boolean", ctx);
    out = v.get<bool>();
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(T& out, const Json& v, ReadContext& ctx) {
    if (!v.is_number()) FailType(v, "an integer", ctx);
    double d = v.get<double>();
    if (!std::isfinite(d) || std::floor(d) != d) ctx.Fail("expected an integer, found " + DescribeJson(v));
    // Integers outside a double's exact range are read from their own representation.
    if (v.is_number_integer()) {
      bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max())
                                         : v.get<int64_t>() >= int64_t(std::numeric_limits<T>::min()) &&
                                               (std::is_signed_v<T> || v.get<int64_t>() >= 0) &&
                                               (v.get<int64_t>() < 0 ||
                                                uint64_t(v.get<int64_t>()) <= uint64_t(std::numeric_limits<T>::max()));
      if (!fits) ctx.Fail("the integer " + DescribeJson(v) + " is out of range");
      out = v.is_number_unsigned() ? static_cast<T>(v.get<uint64_t>()) : static_cast<T>(v.get<int64_t>());
      return;
    }
    if (d < double(std::numeric_limits<T>::min()) || d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
      ctx.Fail("the integer " + DescribeJson(v) + " is out of range");
    out = static_cast<T>(d);
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(T& out, const Json& v, ReadContext& ctx) { out = static_cast<T>(ReadFloat(v, ctx)); }
};

template <>
struct FieldCodec<std::string> {
  static void Read(std::string& out, const Json& v, ReadContext& ctx) {
    if (!v.is_string()) FailType(v, "a string", ctx);
    out = v.get<std::string>();
  }
};

template <>
struct FieldCodec<Vec2> {
  static void Read(Vec2& out, const Json& v, ReadContext& ctx) { ReadFloats(v, &out.x, 2, ctx); }
};
template <>
struct FieldCodec<Vec3> {
  static void Read(Vec3& out, const Json& v, ReadContext& ctx) { ReadFloats(v, &out.x, 3, ctx); }
};
template <>
struct FieldCodec<Vec4> {
  static void Read(Vec4& out, const Json& v, ReadContext& ctx) { out = ReadColor(v, ctx); }
};
template <>
struct FieldCodec<Vec3i> {
  static void Read(Vec3i& out, const Json& v, ReadContext& ctx) {
    if (!v.is_array() || v.size() != 3) FailType(v, "an array of 3 integers", ctx);
    int32_t* parts[3] = {&out.x, &out.y, &out.z};
    for (size_t i = 0; i < 3; ++i) {
      ReadContext::Scope scope(ctx, i);
      FieldCodec<int32_t>::Read(*parts[i], v[i], ctx);
    }
  }
};
template <>
struct FieldCodec<Quat> {
  static void Read(Quat& out, const Json& v, ReadContext& ctx);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(E& out, const Json& v, ReadContext& ctx) {
    if (v.is_string()) {
      auto& names = EnumNames<E>();
      auto it = names.find(v.get<std::string>());
      if (it == names.end()) {
        std::string known;
        for (auto& [name, value] : names) known += (known.empty() ? "" : ", ") + name;
        ctx.Fail("unknown value " + DescribeJson(v) + (known.empty() ? "" : " (expected one of: " + known + ")"));
      }
      out = static_cast<E>(it->second);
      return;
    }
    long long raw = 0;
    FieldCodec<long long>::Read(raw, v, ctx);
    out = static_cast<E>(raw);
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(std::vector<T>& out, const Json& v, ReadContext& ctx) {
    if (!v.is_array()) FailType(v, "an array", ctx);
    std::vector<T> items(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      ReadContext::Scope scope(ctx, i);
      FieldCodec<T>::Read(items[i], v[i], ctx);
    }
    out = std::move(items);
  }
};

template <class T>
struct FieldCodec<std::shared_ptr<T>> {
  static void Read(std::shared_ptr<T>& out, const Json& v, ReadContext& ctx) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    if (!v.is_string()) FailType(v, "a content path", ctx);
    using Stored = std::remove_const_t<T>;
    out =
        std::static_pointer_cast<Stored>(LoadAssetForField(std::type_index(typeid(Stored)), v.get<std::string>(), ctx));
  }
};

/// Resolves a reference to T from what an id names.
template <class T>
T* ResolveReference(const ReferenceTarget& target, ReadContext& ctx);

template <class T>
struct FieldCodec<Ref<T>> {
  static void Read(Ref<T>& out, const Json& v, ReadContext& ctx) {
    if (v.is_null()) {
      out.Reset();
      return;
    }
    std::string id = ReadReferenceId(v, ctx);
    Ref<T>* field = &out;
    ReadContext* context = &ctx;
    ctx.DeferReference(
        id, [field, context](const ReferenceTarget& target) { field->Reset(ResolveReference<T>(target, *context)); });
  }
};

/// Plain structs registered with RegisterStruct.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && !HasOwnCodec<T>::value>> {
  static void Read(T& out, const Json& v, ReadContext& ctx) {
    auto it = StructRegistry().find(std::type_index(typeid(T)));
    if (it == StructRegistry().end()) ctx.Fail("this field's type cannot be authored");
    if (!v.is_object()) FailType(v, "an object", ctx);
    it->second.ReadAll(&out, v, ctx, {});
  }
};

}  // namespace crumble::host
