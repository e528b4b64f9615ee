/*
 * Turns authored JSON values into C++ fields, and turns bad ones into messages a designer can act
 * on. A registered struct goes through its table of readers, key by key; the readers call the
 * number, colour, reference and rotation helpers here, and the rules between fields come last.
 * Every refusal ends in ReadContext::Fail, which must not return, since the code after a failed
 * test relies on it having passed. Scope objects track the current key or index, so a failure
 * carries its place in the JSON.
 */
#include "host/field_codec.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/asset_store.h"
#include "host/engine.h"

namespace crumble::host {

// Being a function-local static, the map is built on first call, so types can register during
// static initialization in whatever order their files run. Map nodes stay put on insertion, which
// lets RegisterStruct hold a reference to one entry while others are added.
std::map<std::type_index, TypeFields>& StructRegistry() {
  static std::map<std::type_index, TypeFields> registry;
  return registry;
}

// Fields are applied in the order the JSON object iterates, which for nlohmann::json is sorted by
// key, not the order of registration. A setter therefore must not count on another field having
// been read; such rules belong in the checks.
void TypeFields::ReadAll(void* owner, const Json& object, ReadContext& ctx,
                         std::initializer_list<const char*> skip) const {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    bool skipped = false;
    for (const char* s : skip) skipped = skipped || key == s;
    if (skipped) continue;
    // Opened before the lookup so that an unknown key is reported at its own place too.
    ReadContext::Scope scope(ctx, key);
    auto reader = readers.find(key);
    if (reader == readers.end()) ctx.Fail("unknown field \"" + key + "\" of " + typeName);
    // A setter that refuses a value (std::invalid_argument) fails like any bad value: at this place.
    try {
      reader->second(owner, it.value(), ctx);
    } catch (const std::invalid_argument& e) {
      ctx.Fail(e.what());
    }
  }
  // Runs outside the per-key scopes, so a broken rule is reported at the object rather than at one
  // of its fields.
  for (const auto& check : checks) check(owner, ctx);
}

// --- Authored ranges ---------------------------------------------------------------------------

bool Limit::Accepts(double value) const {
  if (std::isnan(value)) return false;
  bool low = minExclusive ? value > min : value >= min;
  bool high = maxExclusive ? value < max : value <= max;
  return low && high;
}

// Only a closed range with two finite ends gets the short form: Between(1, 179) gives "1..179",
// while Above(0).AtMost(1000) gives "> 0 and <= 1000".
std::string Limit::Text() const {
  bool hasMin = std::isfinite(min), hasMax = std::isfinite(max);
  if (hasMin && hasMax && !minExclusive && !maxExclusive) return NumberText(min) + ".." + NumberText(max);
  std::string low = hasMin ? std::string(minExclusive ? "> " : ">= ") + NumberText(min) : "";
  std::string high = hasMax ? std::string(maxExclusive ? "< " : "<= ") + NumberText(max) : "";
  if (low.empty()) return high.empty() ? "any number" : high;
  return high.empty() ? low : low + " and " + high;
}

// Replaces the upper bound without comparing it to the old one, so Between(0, 10).AtMost(20)
// accepts 0..20.
Limit Limit::AtMost(double bound) const {
  Limit l = *this;
  l.max = bound;
  l.maxExclusive = false;
  return l;
}

Limit Limit::Below(double bound) const {
  Limit l = *this;
  l.max = bound;
  l.maxExclusive = true;
  return l;
}

Limit Between(double min, double max) { return Limit{min, max, false, false}; }
Limit AtLeast(double min) { return Limit{min, std::numeric_limits<double>::infinity(), false, false}; }
Limit Above(double min) { return Limit{min, std::numeric_limits<double>::infinity(), true, false}; }

std::string NumberText(double value) {
  char text[40];
  // Whole numbers in full (2147483647, not 2.14748365e+09), others as a float shows them.
  if (std::floor(value) == value && std::fabs(value) < 1e18)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

void FailLimit(double value, const Limit& limit, ReadContext& ctx) {
  ctx.Fail("must be " + limit.Text() + ", found " + NumberText(value));
}

// --- Helpers ---------------------------------------------------------------------------------

const char* JsonTypeName(const Json& value) { return value.type_name(); }

std::string DescribeJson(const Json& value) {
  constexpr size_t MaxExcerpt = 40;
  auto bounded = [](const std::string& text) {
    return text.size() > MaxExcerpt ? text.substr(0, MaxExcerpt - 3) + "..." : text;
  };
  // Containers show their first few members one level deep; deeper values only by their kind, so
  // a value nested a million deep costs no more than a flat one.
  auto shallow = [&](const Json& v) -> std::string {
    if (v.is_array()) return v.empty() ? "[]" : "[...]";
    if (v.is_object()) return v.empty() ? "{}" : "{...}";
    return bounded(v.dump());
  };
  // The length is tested before each member is added, so the last one may run past MaxExcerpt, but
  // it is itself bounded.
  if (value.is_array() || value.is_object()) {
    bool array = value.is_array();
    std::string text = array ? "[" : "{";
    size_t shown = 0;
    for (auto it = value.begin(); it != value.end() && text.size() < MaxExcerpt; ++it, ++shown) {
      if (shown) text += ", ";
      if (!array) text += bounded(Json(it.key()).dump()) + ": ";
      text += shallow(it.value());
    }
    text += shown < value.size() ? ", ..." : "";
    text += array ? "]" : "}";
    return std::string(array ? "array of " : "object of ") + std::to_string(value.size()) + " " + text;
  }
  return std::string(JsonTypeName(value)) + " " + bounded(value.dump());
}

void FailType(const Json& value, const char* expected, ReadContext& ctx) {
  ctx.Fail(std::string("expected ") + expected + ", found " + DescribeJson(value));
}

float ReadFloat(const Json& value, ReadContext& ctx) {
  if (!value.is_number()) FailType(value, "a number", ctx);
  double d = value.get<double>();
  if (!std::isfinite(d)) ctx.Fail("expected a finite number");
  // A double beyond a float's range would silently become infinity.
  if (std::fabs(d) > double(std::numeric_limits<float>::max()))
    ctx.Fail("the number " + NumberText(d) + " is out of range (at most " +
             NumberText(std::numeric_limits<float>::max()) + ")");
  return float(d);
}

// `out` must point to `count` consecutive floats. They are written as they are read, so a failure
// at the third leaves the first two changed.
void ReadFloats(const Json& value, float* out, int count, ReadContext& ctx) {
  if (!value.is_array() || int(value.size()) != count)
    FailType(value,
             count == 2   ? "an array of 2 numbers"
             : count == 3 ? "an array of 3 numbers"
                          : "an array of 4 numbers",
             ctx);
  for (int i = 0; i < count; ++i) {
    ReadContext::Scope scope(ctx, size_t(i));
    out[i] = ReadFloat(value[size_t(i)], ctx);
  }
}

// The Vec4 codec reads through here as well, so any Vec4 field is held to 0..1. "#ff8000" gives 1,
// 128/255 (about 0.502), 0 and an alpha of 1; the array form must spell out all four numbers.
Rgba ReadColor(const Json& value, ReadContext& ctx) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    bool hex = (text.size() == 7 || text.size() == 9) && text[0] == '#';
    for (size_t i = 1; hex && i < text.size(); ++i) hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!hex) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + text + "\"");
    auto channel = [&](size_t at) { return float(std::strtol(text.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
    return Rgba(channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f);
  }
  Rgba c(0.0f);
  ReadFloats(value, &c.x, 4, ctx);
  // Colours are 0..1 a channel: a value outside would be clamped when drawn or written.
  CheckLimit(c, Between(0, 1), ctx);
  return c;
}

// A lone "#" is refused because the id would be empty. Null fails here as well: the Ref codec
// handles it before calling.
std::string ReadReferenceId(const Json& value, ReadContext& ctx) {
  if (!value.is_string() || value.get<std::string>().size() < 2 || value.get<std::string>()[0] != '#')
    FailType(value, "a reference \"#id\" or null", ctx);
  return value.get<std::string>().substr(1);
}

// The caller casts the result back to its asset type without a check, so `type` must be exactly
// the type it casts to, with const removed.
std::shared_ptr<void> LoadAssetForField(std::type_index type, const std::string& contentPath, ReadContext& ctx) {
  return ctx.GetEngine().Assets().LoadErased(type, contentPath, &ctx);
}

void FieldCodec<Quat>::Read(Quat& out, const Json& v, ReadContext& ctx) {
  if (v.is_array() && v.size() == 3) {
    Vec3 euler;
    ReadFloats(v, &euler.x, 3, ctx);
    out = EulerDegrees(euler);
    return;
  }
  Vec4 q;
  ReadFloats(v, &q.x, 4, ctx);
  // The file puts w last, the constructor takes it first. Normalizing lets authors write rounded
  // values: [0, 0, 0, 2] becomes [0, 0, 0, 1].
  out = glm::normalize(Quat(q.w, q.x, q.y, q.z));
}

}  // namespace crumble::host
