// crumble-voxelize: turns an ordinary mesh (OBJ, glTF / GLB, FBX...) with its materials and
// base-colour textures into a voxel model.
//
//   crumble-voxelize MODEL OUT [--size N] [--solid] [--durability D]
//
// N voxels along the model's longest side (1..256, default 32). The surface voxels are the cells
// the triangles touch, each coloured from the texture at the nearest point of the surface, or from
// its material's colour. --solid also fills the inside, each inner voxel coloured as its nearest
// surface voxel; without it the model is a shell one voxel thick. OUT's extension picks the
// output: ".vox" for the voxel editors designers use (the colours reduced to a palette of at most
// 255), ".json" for a voxel asset descriptor with the voxels inline.
//
// On bad input it prints one error line (the file and the reason) and exits with status 1 (2 for a
// command line it cannot parse); OUT is written whole or not at all.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/content_folder.h"
#include "host/engine.h"
#include "host/voxelized_group.h"
#include "model_reader.h"
#include "voxels/vox_file.h"
#include "voxels/vox_writer.h"
#include "voxels/voxel_asset_loader.h"
#include "voxels/voxelized_mesh_data_converter.h"

namespace {

using namespace crumble;
namespace fs = std::filesystem;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The descriptor with one voxel per line, so that the file stays readable and diffs well.
std::string FormatDescriptor(const host::Json& json) {
  std::string text = "{\n";
  bool first = true;
  for (const char* key : {"type", "Target", "Durability", "Voxels"}) {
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

void WriteText(const fs::path& target, const std::string& text) {
  fs::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream << text;
    stream.flush();
    if (!stream) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw Failure(target.string() + ": cannot write the file");
    }
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw Failure(target.string() + ": cannot write the file");
  }
}

int Voxelize(const fs::path& model, const fs::path& out, int size, bool solid, float durability) {
  std::string extension = out.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension != ".vox" && extension != ".json")
    throw Failure(out.string() + ": the output must end in .vox or .json");
  if (size < 1 || size > host::VoxelizedGroup::MaxSize)
    throw Failure(model.string() + ": --size " + std::to_string(size) + " is outside 1.." +
                  std::to_string(host::VoxelizedGroup::MaxSize));
  if (!std::isfinite(durability) || durability < 0.0f)
    throw Failure(out.string() + ": --durability must be a finite number >= 0");

  host::VoxelizerMesh mesh = tools::ReadModel(model);

  host::Engine engine;
  host::SceneObject* object = engine.CreateObject(model.stem().string());
  auto* group = object->AddComponent<host::VoxelizedGroup>();
  try {
    group->Voxelize(mesh, size);
  } catch (const std::invalid_argument& e) {
    throw Failure(model.string() + ": " + e.what());
  }
  size_t surface = group->Surface().Positions->size();
  size_t inner = group->InnerPositions().size();
  // Refused before the conversion, so that nobody waits for a file the game cannot load.
  size_t total = surface + (solid ? inner : 0);
  if (total > size_t(VoxLimits::MaxVoxels))
    throw Failure(model.string() + ": " + std::to_string(total) + " voxels are more than a voxel model may hold (" +
                  std::to_string(VoxLimits::MaxVoxels) + "); use a smaller --size" +
                  (solid ? " or leave out --solid" : ""));
  if (solid) {
    auto* converter = object->AddComponent<VoxelizedMeshDataConverter>();
    converter->VoxelMesh = group;
    converter->ColorizeCenterAndCombine();
  }

  const std::vector<host::VoxelizedGroup::Cube>& cubes = group->Cubes();
  // The game refuses a model whose faces would cost more than a mesh may: so does the tool.
  VoxelMeshAsset asset;
  asset.Target = model.filename().string();
  asset.Durability = durability;
  asset.GetVoxelData().reserve(cubes.size());
  for (const auto& cube : cubes) asset.GetVoxelData()[cube.Cell] = VoxelData(cube.Color, 1.0f);
  CheckAssetCost(asset.GetVoxelData(), out.string());
  size_t colorCount = 0;
  if (extension == ".vox") {
    std::vector<std::pair<Vec3i, Rgba>> voxels;
    voxels.reserve(cubes.size());
    for (const auto& cube : cubes) voxels.emplace_back(cube.Cell, cube.Color);
    VoxScene scene = MakeVoxScene(voxels);
    std::set<uint8_t> entries;
    for (const auto& [cell, index] : scene.Voxels) entries.insert(index);
    colorCount = entries.size();
    try {
      WriteVoxFile(out, scene);
    } catch (const std::runtime_error& e) {
      throw Failure(e.what());
    }
  } else {
    host::Json json = WriteVoxelMeshAsset(asset);
    std::set<std::string> hexes;
    for (const auto& cube : cubes) hexes.insert(ColorToHex(cube.Color));
    colorCount = hexes.size();
    WriteText(out, FormatDescriptor(json));
  }
  Vec3i grid = group->GridSize();
  std::cout << "wrote " << out.string() << ": " << cubes.size() << " voxels (" << surface << " on the surface"
            << (solid ? ", " + std::to_string(inner) + " inside" : std::string()) << "), " << grid.x << " × " << grid.y
            << " × " << grid.z << " cells, " << colorCount << (colorCount == 1 ? " colour\n" : " colours\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Voxelizes a mesh (OBJ, glTF / GLB, FBX...) into a .vox model or a voxel asset descriptor."};
  std::string model, out;
  int size = 32;
  bool solid = false;
  float durability = 35.0f;
  app.add_option("MODEL", model, "the mesh to voxelize")->required();
  app.add_option("OUT", out, "the voxel model to write: .vox or .json")->required();
  app.add_option("--size", size, "voxels along the longest side, 1..256 (default 32)");
  app.add_flag("--solid", solid, "fill the inside, coloured as the nearest surface");
  app.add_option("--durability", durability, "toughness of the whole object in a .json descriptor (default 35)");
  app.set_version_flag("--version", std::string("crumble-voxelize ") + host::GameVersion());
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::cerr << "crumble-voxelize: " << e.what() << "\n";
    return 2;
  }
  try {
    return Voxelize(model, out, size, solid, durability);
  } catch (const std::exception& e) {
    std::string line = e.what();
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::cerr << "crumble-voxelize: " << line << "\n";
    return 1;
  }
}
