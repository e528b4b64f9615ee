/*
 * Keeps a map of integers in memory and mirrors it to one JSON file. The constructor loads the
 * file once; later reads are answered from the map, while each SetInt changes the map and then
 * rewrites the whole file. Loading is all or nothing, so one bad entry means defaults for every
 * key. A failed save is logged and not thrown, and the new value stays in use for the run.
 */
#include "host/preferences.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/log.h"

namespace crumble::host {

namespace fs = std::filesystem;

namespace {
/// preferences.json.bad, or .bad.2, .bad.3 ... when earlier corrupt files are kept already.
fs::path UnusedBadName(const fs::path& file) {
  std::error_code ec;
  for (int n = 1;; ++n) {
    fs::path kept = file;
    kept += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
    // symlink_status does not follow links, so a dangling link also counts as a name in use.
    if (!fs::exists(fs::symlink_status(kept, ec))) return kept;
  }
}
}  // namespace

Preferences::Preferences(const fs::path& folder) {
  // An empty file_ is what marks memory-only mode: Save returns early on it.
  if (folder.empty()) return;
  file_ = folder / "preferences.json";
  Load();
}

fs::path Preferences::DefaultFolder() {
  // A variable that is set but empty counts as unset; otherwise the folder would become a relative
  // path.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "crumble";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/crumble";
  return fs::current_path() / "crumble-data";
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void Preferences::SetInt(const std::string& key, int value) {
  values_[key] = value;
  Save();
}

void Preferences::Load() {
  std::error_code ec;
  // A missing file is no error, so a first run gets its defaults without a warning.
  if (!fs::exists(file_, ec)) return;
  std::ifstream in(file_);
  std::stringstream text;
  text << in.rdbuf();
  try {
    if (in.bad()) throw std::runtime_error("cannot read the file");
    nlohmann::json json;
    try {
      json = AssetStore::ParseJson(text.str(), file_.string());
    } catch (const ContentError& e) {
      throw std::runtime_error(e.Place().empty() ? e.Reason() : e.Place() + ": " + e.Reason());
    }
    if (!json.is_object()) throw std::runtime_error("not a JSON object");
    // Filled aside and moved into values_ only after the last entry has passed, so a bad entry
    // cannot leave half a file loaded.
    std::map<std::string, int> loaded;
    for (auto& [key, value] : json.items()) {
      // A number written as 3.0 parses as floating point and is refused too.
      if (!value.is_number_integer()) throw std::runtime_error("\"" + key + "\" is not an integer");
      // A value outside 32 bits was not written by the game: wrapping it would invent a level.
      bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                             : value.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                   value.get<int64_t>() <= std::numeric_limits<int>::max();
      if (!fits) throw std::runtime_error("\"" + key + "\" is outside the 32-bit range");
      loaded[key] = int(value.get<int64_t>());
    }
    values_ = std::move(loaded);
  } catch (const std::exception& e) {
    fs::path kept = UnusedBadName(file_);
    fs::rename(file_, kept, ec);
    LogWarning(file_.string() + ": unreadable preferences (" + e.what() + "); using defaults, the file is kept as " +
               kept.string());
  }
}

void Preferences::Save() const {
  if (file_.empty()) return;
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  nlohmann::json json = nlohmann::json::object();
  for (auto& [key, value] : values_) json[key] = value;
  std::string text = json.dump(2) + "\n";

  // The temporary file sits in the same folder because a rename is atomic only within one file
  // system.
  fs::path temporary = file_;
  temporary += ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    LogError(temporary.string() + ": cannot write preferences");
    return;
  }
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  // The calls stand before "&& ok" so that they run even after a failed write; the other way
  // round, close would be skipped and the descriptor leaked.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    LogError(temporary.string() + ": writing preferences failed");
    return;
  }
  fs::rename(temporary, file_, ec);
  if (ec) LogError(file_.string() + ": cannot replace preferences: " + ec.message());
}

}  // namespace crumble::host
