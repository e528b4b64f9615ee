// crumble-city: writes the voxel structures of the levels as voxel asset descriptors.
//
//   crumble-city [OUT_FOLDER] [--seed N]      (default: voxels/city of the content folder)
//
// The structures are built from simple parts (walls with windows, floors, pitched roofs, trees,
// crates) so that designers can regenerate or vary them; each one is a JSON descriptor with its
// voxels inline, in the order a structure is built: bottom up, so the ground floor comes first.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "host/content_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// One placed cell. A sideDurability of 1 is the default and is left out of the descriptor.
struct Voxel {
  int x, y, z;
  std::string color;
  float sideDurability;
};

/// Collects voxels once per cell, in the order they are placed.
class Structure {
 public:
  // The first voxel put into a cell stays and later ones are ignored, so callers place the parts
  // that must win first.
  void Put(int x, int y, int z, const std::string& color, float sideDurability = 1.0f) {
    // Packs the cell into one key with 20 bits each for y and z. The offset of 512 keeps
    // coordinates down to -512 from going negative and spilling into the neighbouring field: (-1,
    // 3, 0) becomes the fields 511, 515 and 512.
    int64_t key = (int64_t(x) + 512) << 40 | (int64_t(y) + 512) << 20 | (int64_t(z) + 512);
    if (cells_.count(key)) return;
    cells_[key] = voxels_.size();
    voxels_.push_back({x, y, z, color, sideDurability});
  }
  // Both corners are included. Height is the outer loop, so a box is placed layer by layer from
  // the bottom.
  void Box(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& color, float durability = 1.0f) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) Put(x, y, z, color, durability);
  }
  size_t Count() const { return voxels_.size(); }

  Json ToJson(const std::string& target, float durability) const {
    Json voxels = Json::array();
    for (const Voxel& v : voxels_) {
      // The list becomes a JSON array [x, y, z, color]; a fifth element follows only when the
      // durability differs from 1.
      Json entry = {v.x, v.y, v.z, v.color};
      if (v.sideDurability != 1.0f) entry.push_back(v.sideDurability);
      voxels.push_back(entry);
    }
    return Json{{"type", "VoxelMeshAsset"}, {"Target", target}, {"Durability", durability}, {"Voxels", voxels}};
  }

 private:
  // Holds the packed key of each voxel in voxels_. The two grow together in Put, which keeps one
  // entry per cell while voxels_ keeps the order of placement.
  std::map<int64_t, size_t> cells_;
  std::vector<Voxel> voxels_;
};

// The options must not be empty, since size() - 1 would wrap around. Each call advances rng, so
// the order of the calls decides the colours a seed gives.
const char* Pick(std::mt19937& rng, const std::vector<const char*>& options) {
  return options[std::uniform_int_distribution<size_t>(0, options.size() - 1)(rng)];
}

/// A house: walls one voxel thick with windows, a floor per storey and a pitched roof.
Structure House(std::mt19937& rng, int width, int depth, int storeys) {
  Structure s;
  const char* wall = Pick(rng, {"#e8d8b8", "#d9a66b", "#c9c1b4", "#9fb7c9", "#e2b0a0"});
  const char* trim = Pick(rng, {"#8a6a4a", "#f2f2ee", "#5d6470"});
  const char* roof = Pick(rng, {"#a8483a", "#5a4a48", "#4d6d8a", "#7a8a4a"});
  const char* glass = "#7fb8d8";
  const int storeyHeight = 5;
  int height = storeys * storeyHeight;
  for (int y = 0; y < height; ++y) {
    // Layers 0, 5, 10 and so on are floors, and only there is the inside filled; on other layers
    // just the outer walls are placed.
    bool floor = y % storeyHeight == 0;
    for (int x = 0; x < width; ++x)
      for (int z = 0; z < depth; ++z) {
        bool edge = x == 0 || z == 0 || x == width - 1 || z == depth - 1;
        bool corner = (x == 0 || x == width - 1) && (z == 0 || z == depth - 1);
        if (floor && !edge) {
          s.Put(x, y, z, trim, 1.5f);
          continue;
        }
        if (!edge) continue;
        // Position along the wall the cell belongs to: the walls at both ends of x run along z,
        // the others along x.
        int along = (x == 0 || x == width - 1) ? z : x;
        int level = y % storeyHeight;
        // Windows start at the second storey, on its layers 7 and 8, at positions 1, 4, 7 and so
        // on. Corners stay solid.
        bool window = !corner && level >= 2 && level <= 3 && along % 3 == 1 && y >= storeyHeight;
        // An opening in the z = 0 wall, three cells wide and three high: for width 12 it spans x 5
        // to 7 and y 1 to 3, leaving the floor layer closed.
        bool door = y < 4 && z == 0 && std::abs(x - width / 2) <= 1 && y >= 1;
        if (door) continue;
        s.Put(x, y, z, window ? glass : corner ? trim : wall, corner ? 2.0f : 1.0f);
      }
  }
  // Pitched roof along x, one step in per layer.
  for (int step = 0; step <= depth / 2; ++step) {
    int y = height + step;
    for (int x = -1; x <= width; ++x) {
      // The two rows move towards each other as the roof rises. For depth 10 they start at z = -1
      // and 10, one cell outside the walls, and end side by side at 4 and 5 in step 5.
      s.Put(x, y, step - 1, roof);
      s.Put(x, y, depth - step, roof);
    }
    // Closes the gable ends between the two roof rows; the range shrinks with each step and is
    // empty at the ridge.
    for (int z = step; z < depth - step; ++z) {
      s.Put(-1, y, z, wall);
      s.Put(width, y, z, wall);
    }
  }
  return s;
}

/// A tower block: a square core with a window grid and a flat roof with a rim.
Structure Tower(std::mt19937& rng, int size, int height) {
  Structure s;
  const char* wall = Pick(rng, {"#b8bcc4", "#d8d0c0", "#a0a8b8"});
  const char* glass = "#8ac4e0";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < size; ++x)
      for (int z = 0; z < size; ++z) {
        bool edge = x == 0 || z == 0 || x == size - 1 || z == size - 1;
        // Every sixth layer is a full slab, tested before the edge so that it covers the walls
        // too.
        if (y % 6 == 0) {
          s.Put(x, y, z, "#707780", 1.5f);
          continue;
        }
        if (!edge) continue;
        int along = (x == 0 || x == size - 1) ? z : x;
        // Odd positions on layers 2 to 4 of each six. For size 14 the last window is at 11,
        // because the limit keeps the corner at 13 solid.
        bool window = y % 6 >= 2 && y % 6 <= 4 && along % 2 == 1 && along < size - 1;
        s.Put(x, y, z, window ? glass : wall);
      }
  for (int x = 0; x < size; ++x)
    for (int z = 0; z < size; ++z) {
      bool edge = x == 0 || z == 0 || x == size - 1 || z == size - 1;
      // Walls end at height - 1, so the roof lies directly on them and the rim stands one layer
      // above it.
      s.Put(x, height, z, "#5a5f66", 1.5f);
      if (edge) s.Put(x, height + 1, z, "#5a5f66", 1.5f);
    }
  return s;
}

/// A tree: a trunk and a rounded crown.
Structure Tree(std::mt19937& rng, int trunk, int radius) {
  Structure s;
  const char* leaves = Pick(rng, {"#4f8a3c", "#5d9a40", "#3f7a3a"});
  // The trunk is two by two cells and is placed before the crown, so leaves cannot replace it.
  for (int y = 0; y < trunk; ++y) s.Box(0, y, 0, 1, y, 1, "#6b4a30", 3.0f);
  // Makes the crown's lowest layer overlap the trunk's top one: trunk 6 and radius 4 give centre 9
  // and crown layers 5 to 13.
  int cy = trunk + radius - 1;
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = -radius; x <= radius + 1; ++x)
      for (int z = -radius; z <= radius + 1; ++z) {
        // The half-cell shift centres the crown on the two-cell-wide trunk, which is why the loops
        // run to radius + 1.
        float dx = float(x) - 0.5f, dy = float(y - cy), dz = float(z) - 0.5f;
        // The extra 0.5 admits the four middle cells at the very top and bottom, where dy² already
        // equals radius² and dx² + dz² is 0.5.
        if (dx * dx + dy * dy + dz * dz <= float(radius * radius) + 0.5f) s.Put(x, y, z, leaves, 0.5f);
      }
  return s;
}

/// A stack of crates of alternating colours.
Structure Crates(int size, int layers) {
  Structure s;
  for (int layer = 0; layer < layers; ++layer) {
    int inset = layer;
    const char* color = layer % 2 == 0 ? "#c8924a" : "#a8743a";
    // Each layer is one crate shorter and moves in by one cell in x and z. With size 3 and 3
    // layers, x runs 0 to 8, then 1 to 6, then 2 to 4.
    s.Box(inset, layer * size, inset, inset + size * (layers - layer) - 1, layer * size + size - 1, inset + size - 1,
          color, 1.2f);
  }
  return s;
}

// Writes beside the target and renames, so the target is not touched while the text is being
// written.
bool Write(const fs::path& file, const Json& json) {
  fs::path temporary = file;
  temporary += ".tmp";
  {
    // The enclosing block ends the stream's life, closing the file before it is renamed.
    std::ofstream out(temporary);
    out << json.dump() << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  unsigned seed = 7;
  CLI::App cli{"Writes the voxel structures of the levels as voxel asset descriptors."};
  cli.set_version_flag("--version", std::string("crumble-city ") + crumble::host::GameVersion());
  cli.add_option("OUT_FOLDER", out, "Folder for the descriptors (default: voxels/city of the content folder)");
  cli.add_option("--seed", seed, "Seed of the colour choices");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive as ParseError, with exit code 0; cli.exit prints them.
    // Real usage errors return 2, failed writes 1.
    if (e.get_exit_code() == 0) return cli.exit(e);
    std::fprintf(stderr, "crumble-city: %s\n", e.what());
    return 2;
  }
  if (out.empty()) out = (crumble::host::DefaultContentFolder() / "voxels" / "city").string();

  // One generator serves all structures in turn, so adding or reordering one that draws colours
  // changes the colours of those after it.
  std::mt19937 rng(seed);
  struct Made {
    // Used both as the file name and as the descriptor's Target.
    std::string name;
    Structure structure;
    float durability;
  };
  std::vector<Made> made;
  made.push_back({"house_small", House(rng, 12, 10, 1), 30.0f});
  made.push_back({"house_tall", House(rng, 14, 12, 2), 35.0f});
  made.push_back({"house_wide", House(rng, 20, 12, 2), 35.0f});
  made.push_back({"tower", Tower(rng, 14, 36), 45.0f});
  made.push_back({"tree_round", Tree(rng, 6, 4), 20.0f});
  made.push_back({"tree_tall", Tree(rng, 9, 5), 20.0f});
  made.push_back({"crates", Crates(3, 3), 15.0f});

  std::error_code ec;
  // An existing folder is no error. If the folder cannot be made, the first Write fails and ends
  // the program.
  fs::create_directories(out, ec);
  for (const Made& m : made) {
    fs::path file = fs::path(out) / (m.name + ".json");
    if (!Write(file, m.structure.ToJson(m.name, m.durability))) {
      std::fprintf(stderr, "crumble-city: %s: cannot write\n", file.c_str());
      return 1;
    }
    std::printf("%s: %zu voxels\n", file.c_str(), m.structure.Count());
  }
  return 0;
}
