#include "host/field_codec.h"

#include <cstdlib>
#include <stdexcept>

#include "host/asset_store.h"
#include "host/engine.h"

namespace crumble::host {

std::map<std::type_index, TypeFields>& StructRegistry() {
  static std::map<std::type_index, TypeFields> registry;
  return registry;
}

void TypeFields::ReadAll(void* owner, const Json& object, ReadContext& ctx,
                         std::initializer_list<const char*> skip) const {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    bool skipped = false;
    for (const char* s : skip) skipped = skipped || key == s;
    if (skipped) continue;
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
}

const char* JsonTypeName(const Json& value) { return value.type_name(); }

void FailType(const Json& value, const char* expected, ReadContext& ctx) {
  std::string found = value.dump();
  if (found.size() > 40) found = found.substr(0, 37) + "...";
  ctx.Fail(std::string("expected ") + expected + ", found " + JsonTypeName(value) + " " + found);
}

float ReadFloat(const Json& value, ReadContext& ctx) {
  if (!value.is_number()) FailType(value, "a number", ctx);
  double d = value.get<double>();
  if (!std::isfinite(d)) ctx.Fail("expected a finite number");
  return float(d);
}

void ReadFloats(const Json& value, float* out, int count, ReadContext& ctx) {
  if (!value.is_array() || int(value.size()) != count)
    FailType(value, count == 2 ? "an array of 2 numbers" : count == 3 ? "an array of 3 numbers" : "an array of 4 numbers",
             ctx);
  for (int i = 0; i < count; ++i) {
    ReadContext::Scope scope(ctx, size_t(i));
    out[i] = ReadFloat(value[size_t(i)], ctx);
  }
}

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
  return c;
}

std::string ReadReferenceId(const Json& value, ReadContext& ctx) {
  if (!value.is_string() || value.get<std::string>().size() < 2 || value.get<std::string>()[0] != '#')
    FailType(value, "a reference \"#id\" or null", ctx);
  return value.get<std::string>().substr(1);
}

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
  out = glm::normalize(Quat(q.w, q.x, q.y, q.z));
}

}  // namespace crumble::host
