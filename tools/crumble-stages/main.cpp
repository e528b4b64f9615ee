// crumble-stages: lays out the shell slots of evolution stages. For every stage asset (by default
// every file of content/stages/) it reads the stage's sizes, runs GenerateVoxels and writes the
// slots back into the file; the other fields are kept as written.
//
//   crumble-stages [--content DIR] [--check] [stages/body_stage_0.json ...]
//
// --check writes nothing and fails when a stored layout differs from the generated one (for CI).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "character/voxel_character_data.h"
#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/content_folder.h"
#include "host/engine.h"

namespace fs = std::filesystem;
using crumble::VoxelCharacterData;

namespace {

std::vector<std::string> AllStages(const fs::path& content) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(content / "stages", ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      paths.push_back("stages/" + entry.path().filename().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

/// The stage file with its slots replaced: the authored fields as they were, then one slot a line.
std::string WriteStage(const nlohmann::ordered_json& original, const VoxelCharacterData& data) {
  std::ostringstream out;
  out << "{\n";
  bool first = true;
  for (auto it = original.begin(); it != original.end(); ++it) {
    if (it.key() == "Voxels") continue;
    out << (first ? "" : ",\n") << "  " << nlohmann::json(it.key()).dump() << ": " << it.value().dump();
    first = false;
  }
  out << (first ? "" : ",\n") << "  \"Voxels\": [";
  for (size_t i = 0; i < data.Voxels.size(); ++i) {
    const auto& g = data.Voxels[i].GridPosition;
    out << (i ? ",\n" : "\n") << "    {\"GridPosition\": [" << g.x << ", " << g.y << ", " << g.z << "]}";
  }
  out << (data.Voxels.empty() ? "]" : "\n  ]") << "\n}\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string content;
  bool check = false;
  std::vector<std::string> stages;
  CLI::App cli{"Lays out the shell slots of the bodies' evolution stages."};
  cli.set_version_flag("--version", std::string("crumble-stages ") + crumble::host::GameVersion());
  cli.add_option("--content", content, "Folder of the game's content");
  cli.add_flag("--check", check, "Only compare the stored slots with the generated ones");
  cli.add_option("stages", stages, "Stage assets as content paths (default: every file of stages/)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return cli.exit(e);
    std::fprintf(stderr, "crumble-stages: %s\n", e.what());
    return 2;
  }

  fs::path root = content.empty() ? crumble::host::DefaultContentFolder() : fs::path(content);
  crumble::host::EngineOptions options;
  options.contentRoot = root;
  crumble::host::Engine engine(options);
  if (stages.empty()) stages = AllStages(root);
  if (stages.empty()) {
    std::fprintf(stderr, "crumble-stages: no stage assets in %s\n", (root / "stages").c_str());
    return 1;
  }

  int differing = 0;
  std::string current;  // the stage being laid out, named in an error
  try {
    // The stored slots are what this tool compares and rewrites: load them whatever they are.
    VoxelCharacterData::CheckVoxelsOnLoad = false;
    for (const std::string& path : stages) {
      current = path;
      auto stage = engine.Assets().Load<VoxelCharacterData>(path);
      VoxelCharacterData generated = *stage;
      generated.GenerateVoxels();
      bool same = generated.Voxels == stage->Voxels;
      if (check) {
        if (!same) ++differing;
        std::printf("%s: %s (%zu slots, character %.4g, voxel %.4g)\n", path.c_str(),
                    same ? "up to date" : "OUT OF DATE", generated.Voxels.size(), double(generated.CharacterSize()),
                    double(generated.VoxelSize()));
        continue;
      }
      fs::path file = engine.Assets().Resolve(path);
      // Read again keeping the authored key order, so that the rewritten file reads as before.
      std::ifstream input(file, std::ios::binary);
      auto json = nlohmann::ordered_json::parse(input);
      std::string text = WriteStage(json, generated);
      fs::path temporary = file;
      temporary += ".tmp";
      {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << text;
        if (!stream) throw std::runtime_error("cannot write " + temporary.string());
      }
      fs::rename(temporary, file);
      std::printf("%s: %zu slots (character %.4g, voxel %.4g)\n", path.c_str(), generated.Voxels.size(),
                  double(generated.CharacterSize()), double(generated.VoxelSize()));
    }
  } catch (const crumble::host::ContentError& e) {
    // The message begins with the stage's path already.
    std::fprintf(stderr, "crumble-stages: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crumble-stages: %s: %s\n", current.c_str(), e.what());
    return 1;
  }
  return differing == 0 ? 0 : 2;
}
