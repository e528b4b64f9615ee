// Integer preferences by key, kept in one small file in the data folder
// ($XDG_DATA_HOME/crumble/preferences.json, or --data-dir). Every write replaces the file
// atomically (temporary file, flush, rename). An unreadable or corrupt file means defaults plus one
// warning, and the bad file is kept beside it (preferences.json.bad) instead of being overwritten.
// Main thread only; the engine owns its preferences (Engine::GetPreferences).
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace crumble::host {

class Preferences {
 public:
  /// With an empty folder the preferences live in memory only.
  explicit Preferences(const std::filesystem::path& folder = {});

  /// The stored value, or `defaultValue` when the key was never written.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  /// Stores the value and writes the file at once.
  void SetInt(const std::string& key, int value);
  bool HasKey(const std::string& key) const { return values_.count(key) > 0; }

  const std::filesystem::path& File() const { return file_; }
  /// The folder used when none is given: $XDG_DATA_HOME/crumble or ~/.local/share/crumble.
  static std::filesystem::path DefaultFolder();

 private:
  void Load();
  void Save() const;

  std::filesystem::path file_;
  std::map<std::string, int> values_;
};

}  // namespace crumble::host
