// crumble-vox: looks into .vox models and turns them into voxel asset descriptors.
//
//   crumble-vox info FILE.vox                         one line per figure of the model
//   crumble-vox import FILE.vox OUT.json [--durability D] [--first-model]
//
// On bad input it prints one error line (file, offset, reason) and exits with status 1.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "host/content_folder.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "voxels/vox_file.h"
#include "voxels/voxel_asset_loader.h"
#include "voxels/voxel_mesh.h"

namespace {

using namespace crumble;
namespace fs = std::filesystem;

/// The quads a voxel mesh shows for the asset: built by a real mesh on a scene object.
int CountQuads(const std::shared_ptr<VoxelMeshAsset>& asset) {
  host::Engine engine;
  host::SceneObject* object = engine.CreateObject("probe");
  object->SetActive(false);
  object->AddComponent<host::MeshFilter>();
  object->AddComponent<host::MeshRenderer>();
  auto* mesh = object->AddComponent<VoxelMesh>();
  mesh->meshAsset = asset;
  object->SetActive(true);
  return mesh->LiveQuadCount();
}

int Info(const std::string& file, bool firstModel) {
  VoxScene scene = ReadVoxFile(file, file, VoxReadOptions{!firstModel});
  std::set<int> colors;
  for (const auto& [v, index] : scene.Voxels) colors.insert(index);
  auto asset = MakeVoxelMeshAsset(scene);
  CheckAssetCost(asset->GetVoxelData(), file);
  // Every figure is known before the first line is printed: a failure prints no partial report.
  int quads = CountQuads(asset);
  std::cout << "models: " << scene.ModelCount << "\n"
            << "size: " << scene.Size.x << " " << scene.Size.y << " " << scene.Size.z << "\n"
            << "voxels: " << scene.Voxels.size() << "\n"
            << "colors: " << colors.size() << "\n"
            << "quads: " << quads << "\n";
  return 0;
}

/// The descriptor with one voxel per line, so that the file stays readable and diffs well.
std::string Format(const host::Json& json) {
  std::string text = "{\n";
  bool first = true;
  for (const char* key : {"type", "Target", "Durability", "Voxels", "Swatches"}) {
    if (!json.contains(key)) continue;
    const host::Json& value = json[key];
    text += first ? "" : ",\n";
    first = false;
    text += "  " + host::Json(std::string(key)).dump() + ": ";
    if (std::string(key) == "Voxels" && !value.empty()) {
      text += "[\n";
      for (size_t i = 0; i < value.size(); ++i)
        text += "    " + value[i].dump() + (i + 1 < value.size() ? ",\n" : "\n");
      text += "  ]";
    } else {
      text += value.dump();
    }
  }
  return text + "\n}\n";
}

int Import(const std::string& file, const std::string& out, float durability, bool firstModel) {
  // A descriptor cannot carry an infinite figure (it would be written as null).
  if (!(durability >= 0.0f) || !std::isfinite(durability))
    throw std::invalid_argument("--durability must be a finite number >= 0");
  VoxScene scene = ReadVoxFile(file, file, VoxReadOptions{!firstModel});
  VoxImportSettings settings;
  settings.Durability = durability;
  auto asset = MakeVoxelMeshAsset(scene, settings);
  CheckAssetCost(asset->GetVoxelData(), file);
  asset->Target = fs::path(file).stem().string();
  // Written beside the target and renamed over it, so a failed write leaves no half file.
  fs::path target(out);
  fs::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    if (!stream) throw std::runtime_error(out + ": cannot write the file");
    stream << Format(WriteVoxelMeshAsset(*asset));
    stream.flush();
    if (!stream) throw std::runtime_error(out + ": cannot write the file");
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary);
    throw std::runtime_error(out + ": cannot write the file: " + ec.message());
  }
  std::cout << "wrote " << out << ": " << asset->GetVoxelData().size() << " voxels, durability " << durability << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Looks into .vox voxel models and imports them as voxel asset descriptors."};
  app.set_version_flag("--version", std::string("crumble-vox ") + host::GameVersion());
  app.require_subcommand(1);

  std::string infoFile;
  bool infoFirst = false;
  CLI::App* info = app.add_subcommand("info", "print the model's figures, one per line");
  info->add_option("FILE", infoFile, "a .vox model")->required();
  info->add_flag("--first-model", infoFirst, "take only the first model instead of merging the scene");

  std::string importFile, outFile;
  float durability = 35.0f;
  bool importFirst = false;
  CLI::App* import = app.add_subcommand("import", "write a voxel asset descriptor for the model");
  import->add_option("FILE", importFile, "a .vox model")->required();
  import->add_option("OUT", outFile, "the descriptor to write (.json)")->required();
  import->add_option("--durability", durability, "toughness of the whole object (default 35)");
  import->add_flag("--first-model", importFirst, "take only the first model instead of merging the scene");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "crumble-vox: %s\n", e.what());
    return 2;
  }
  const std::string& file = info->parsed() ? infoFile : importFile;
  try {
    if (info->parsed()) return Info(infoFile, infoFirst);
    return Import(importFile, outFile, durability, importFirst);
  } catch (const std::bad_alloc&) {
    std::cerr << "crumble-vox: " << file << ": out of memory while reading the model\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "crumble-vox: " << e.what() << "\n";
    return 1;
  }
}
