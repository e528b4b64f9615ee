// A small writer of .vox bytes for hand-made (and broken) models, and where the shared third-party
// models are expected. Tests that read the shared models skip with a message when they are absent;
// the behaviours they check are covered again on models written here.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace crumble::testing::vox {

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes& b, int32_t v) {
  const uint32_t u = uint32_t(v);
  const std::array<uint8_t, 4> little{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  b.insert(b.end(), little.begin(), little.end());
}
inline void Put(Bytes& b, const std::string& s) {
  Put(b, int32_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
inline void Put(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes Chunk(const std::string& id, const Bytes& content, const Bytes& children = {}) {
  Bytes b(id.begin(), id.end());
  Put(b, int32_t(content.size()));
  Put(b, int32_t(children.size()));
  Put(b, content);
  Put(b, children);
  return b;
}
inline Bytes File(const Bytes& children) {
  Bytes b = {'V', 'O', 'X', ' '};
  Put(b, 150);
  Put(b, Chunk("MAIN", {}, children));
  return b;
}
inline Bytes Size(int x, int y, int z) {
  Bytes c;
  Put(c, x);
  Put(c, y);
  Put(c, z);
  return Chunk("SIZE", c);
}
struct V {
  uint8_t x, y, z, color;
};
inline Bytes Xyzi(const std::vector<V>& voxels) {
  Bytes c;
  Put(c, int32_t(voxels.size()));
  for (V v : voxels) c.insert(c.end(), {v.x, v.y, v.z, v.color});
  return Chunk("XYZI", c);
}
inline Bytes Dict(const std::vector<std::pair<std::string, std::string>>& entries) {
  Bytes b;
  Put(b, int32_t(entries.size()));
  for (const auto& [k, v] : entries) {
    Put(b, k);
    Put(b, v);
  }
  return b;
}
inline Bytes Trn(int id, int child, const std::vector<std::pair<std::string, std::string>>& frame) {
  Bytes c;
  Put(c, id);
  Put(c, Dict({}));
  Put(c, child);
  Put(c, -1);
  Put(c, 0);
  Put(c, 1);
  Put(c, Dict(frame));
  return Chunk("nTRN", c);
}
inline Bytes Grp(int id, const std::vector<int>& children) {
  Bytes c;
  Put(c, id);
  Put(c, Dict({}));
  Put(c, int32_t(children.size()));
  for (int child : children) Put(c, child);
  return Chunk("nGRP", c);
}
inline Bytes Shp(int id, int model) {
  Bytes c;
  Put(c, id);
  Put(c, Dict({}));
  Put(c, 1);
  Put(c, model);
  Put(c, Dict({}));
  return Chunk("nSHP", c);
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) Put(b, p);
  return b;
}

/// A palette chunk whose entry i (palette index i + 1) is `colors[i]` (0xAABBGGRR), black after.
inline Bytes PaletteChunk(const std::vector<uint32_t>& colors) {
  Bytes c;
  for (size_t i = 0; i < 256; ++i) Put(c, int32_t(i < colors.size() ? colors[i] : 0xff000000u));
  return Chunk("RGBA", c);
}

/// A small figure in the spirit of a character: a 3 × 2 × 4 block (z up in the file) of three
/// colours with a palette, 24 voxels.
inline Bytes SmallFigure() {
  std::vector<V> voxels;
  for (uint8_t z = 0; z < 4; ++z)
    for (uint8_t y = 0; y < 2; ++y)
      for (uint8_t x = 0; x < 3; ++x) voxels.push_back({x, y, z, uint8_t(z < 2 ? 1 : z == 2 ? 2 : 3)});
  return File(Join({Size(3, 2, 4), Xyzi(voxels), PaletteChunk({0xff2040c0u, 0xffe0e0e0u, 0xff101010u})}));
}

/// Two models, placed three times by a scene graph: merged there are 1 + 1 + 3 voxels.
inline Bytes PlacedFigures() {
  Bytes models =
      Join({Size(1, 1, 1), Xyzi({{0, 0, 0, 1}}), Size(3, 1, 1), Xyzi({{0, 0, 0, 2}, {1, 0, 0, 2}, {2, 0, 0, 3}})});
  Bytes graph = Join({Trn(0, 1, {}), Grp(1, {2, 4, 6}), Trn(2, 3, {{"_t", "5 0 0"}}), Shp(3, 0),
                      Trn(4, 5, {{"_t", "-5 0 0"}}), Shp(5, 0), Trn(6, 7, {{"_t", "0 4 0"}}), Shp(7, 1)});
  return File(Join({models, graph}));
}

inline void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

/// The shared third-party models beside the repository ("<repo>/../shared/vox/").
inline std::string SharedModels() { return std::string(CRUMBLE_SHARED_DIR) + "/vox/"; }
inline bool SharedModelsPresent() { return std::filesystem::is_directory(SharedModels() + "mmmm"); }

}  // namespace crumble::testing::vox

/// Skips the test when the shared third-party models are not beside the repository.
#define CRUMBLE_SKIP_WITHOUT_SHARED_MODELS()                                                                           \
  do {                                                                                                                 \
    if (!::crumble::testing::vox::SharedModelsPresent())                                                               \
      GTEST_SKIP() << "the shared third-party .vox models are expected in " << ::crumble::testing::vox::SharedModels() \
                   << " (a checkout with ../shared beside it); the same behaviours are checked on "                    \
                      "hand-made models";                                                                              \
  } while (false)
