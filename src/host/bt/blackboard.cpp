/*
 * Holds the table of value types and the blackboard entries that point into it. The built-in types
 * enter the table at the first type lookup, and further types are added through the same
 * registration path. An entry made here keeps a pointer to its type's record, which is how a
 * name's type is checked and its value printed later.
 */
#include "host/bt/blackboard.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/scene_object.h"

namespace crumble::host::bt {

namespace {

// A function-local static is built on first use, so registrations made during static
// initialisation find it ready. Map elements keep their address as others are added, so pointers
// to the records stay valid.
std::map<std::type_index, BlackboardType>& Types() {
  static std::map<std::type_index, BlackboardType> types;
  return types;
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n"), end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

bool ParseFloat(const std::string& raw, float& out) {
  std::string text = Trimmed(raw);
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  // The whole trimmed text must be consumed, so "1.5x" fails. The range test comes before
  // narrowing: 1e39 fits a double but not a float, and is refused.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value) ||
      std::abs(value) > double(std::numeric_limits<float>::max()))
    return false;
  out = float(value);
  return true;
}

bool ParseInt(const std::string& raw, int& out) {
  std::string text = Trimmed(raw);
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 10 is fixed: "010" reads as 10, while "0x10" stops at the x and fails.
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return false;
  out = int(value);
  return true;
}

bool ParseBool(const std::string& raw, bool& out) {
  std::string text = Trimmed(raw);
  if (text == "true" || text == "1")
    out = true;
  else if (text == "false" || text == "0")
    out = false;
  else
    return false;
  return true;
}

bool ParseVector2(const std::string& raw, Vec2& out) {
  // Exactly one separator is accepted, so "1;2" reads but "1;2;3" does not. With "1;x" the first
  // part is already stored when the second fails, so out counts only on true.
  size_t split = raw.find_first_of(";,");
  if (split == std::string::npos || raw.find_first_of(";,", split + 1) != std::string::npos) return false;
  return ParseFloat(raw.substr(0, split), out.x) && ParseFloat(raw.substr(split + 1), out.y);
}

std::string FloatText(float v) {
  char buffer[32];
  // Three significant digits: 1234.5 shows as 1.23e+03.
  std::snprintf(buffer, sizeof(buffer), "%.3g", double(v));
  return buffer;
}

void RegisterBuiltins() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterBlackboardType<float>("float", ParseFloat, FloatText);
  RegisterBlackboardType<int>("int", ParseInt, [](const int& v) { return std::to_string(v); });
  RegisterBlackboardType<bool>("bool", ParseBool, [](const bool& v) { return std::string(v ? "true" : "false"); });
  RegisterBlackboardType<Vec2>("Vec2", ParseVector2,
                               [](const Vec2& v) { return FloatText(v.x) + ";" + FloatText(v.y); });
  RegisterBlackboardType<Ref<SceneObject>>(
      "object", nullptr, [](const Ref<SceneObject>& v) { return v ? "\"" + v->Name() + "\"" : std::string("none"); });
}

}  // namespace

void AddBlackboardType(BlackboardType type) {
  std::type_index key = type.type;
  Types()[key] = std::move(type);
}

const BlackboardType* FindBlackboardType(std::type_index type) {
  RegisterBuiltins();
  auto it = Types().find(type);
  return it == Types().end() ? nullptr : &it->second;
}

std::shared_ptr<EntryBase> Blackboard::GetOrAdd(const std::string& key, const BlackboardType& type) {
  auto it = entries_.find(key);
  // Types are compared by address, which works because the table holds one record for each C++
  // type.
  if (it != entries_.end()) return it->second->type == &type ? it->second : nullptr;
  std::shared_ptr<EntryBase> entry = type.make();
  entry->type = &type;
  entries_[key] = entry;
  return entry;
}

std::shared_ptr<EntryBase> Blackboard::Find(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second;
}

std::vector<std::string> Blackboard::Describe() const {
  std::vector<std::string> lines;
  for (const auto& [key, entry] : entries_)
    lines.push_back(key + " = " + (entry->type && entry->type->describe ? entry->type->describe(*entry) : "?"));
  return lines;
}

}  // namespace crumble::host::bt
