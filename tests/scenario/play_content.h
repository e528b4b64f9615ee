// The game's content as the play-run tests use it: the levels the game plays (read from the
// gameplay controller of the first scene and the level descriptors it lists), and a copy of the
// content whose controller plays the levels a test names instead.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_folder.h"

namespace crumble::testing {

inline nlohmann::json ReadJsonFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return nlohmann::json::parse(in);
}

/// The GameplayController component of scenes/start.json.
inline nlohmann::json& ControllerIn(nlohmann::json& start) {
  for (auto& object : start["objects"])
    for (auto& component : object["components"])
      if (component.value("type", "") == "GameplayController") return component;
  throw std::runtime_error("scenes/start.json has no GameplayController");
}

/// The scene names of the levels the game plays, in their order.
inline std::vector<std::string> PlayedLevels(const std::filesystem::path& content) {
  nlohmann::json start = ReadJsonFile(content / "scenes/start.json");
  std::vector<std::string> scenes;
  for (const auto& path : ControllerIn(start)["Levels"])
    scenes.push_back(ReadJsonFile(content / path.get<std::string>())["SceneName"].get<std::string>());
  return scenes;
}

/// A copy of the game's content in a temporary folder.
class ContentCopy {
 public:
  ContentCopy() {
    std::filesystem::copy(CRUMBLE_CONTENT_DIR, folder_.Path(), std::filesystem::copy_options::recursive);
  }
  const std::filesystem::path& Path() const { return folder_.Path(); }

  /// Adds scene `name` to the build list as a copy of scene `from`.
  void CopyScene(const std::string& from, const std::string& name) const {
    std::filesystem::copy_file(Path() / ("scenes/" + from + ".json"), Path() / ("scenes/" + name + ".json"));
    nlohmann::json build = ReadJsonFile(Path() / "build.json");
    build["scenes"].push_back(name);
    folder_.Write("build.json", build.dump(2));
  }

  /// Makes the game play these scenes, in this order, each through a level descriptor of its own.
  void PlayOnly(const std::vector<std::string>& scenes) const {
    nlohmann::json start = ReadJsonFile(Path() / "scenes/start.json");
    nlohmann::json levels = nlohmann::json::array();
    for (const std::string& scene : scenes) {
      std::string descriptor = "levels/played_" + scene + ".json";
      folder_.Write(descriptor, nlohmann::json{{"type", "GameLevelData"}, {"SceneName", scene}}.dump());
      levels.push_back(descriptor);
    }
    ControllerIn(start)["Levels"] = levels;
    folder_.Write("scenes/start.json", start.dump(2));
  }

 private:
  TempFolder folder_;
};

}  // namespace crumble::testing
