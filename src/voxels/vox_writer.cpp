/*
 * Builds a single-model .vox file from a VoxScene, and builds such a scene from a plain list of
 * coloured voxels. MakeVoxScene shifts the voxels to the origin and reduces their colours,
 * SerializeVox checks the scene and lays out the chunks in memory, and WriteVoxFile puts the bytes
 * on disk through a temporary file. The y-up axes are swapped back to z-up on the way out, so
 * ParseVox returns the same coordinates.
 */
#include "voxels/vox_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

#include "voxels/vox_palette.h"

namespace crumble {

namespace {

class ByteWriter {
 public:
  void Int32(int32_t v) {
    // Lowest byte first, the order ByteReader expects: 150 becomes 96 00 00 00.
    for (int i = 0; i < 4; ++i) bytes_.push_back(std::byte(uint32_t(v) >> (8 * i) & 0xff));
  }
  void Byte(uint8_t v) { bytes_.push_back(std::byte(v)); }
  // The array type accepts four-character literals plus their terminator, which is not written; a
  // literal of another length does not compile.
  void Id(const char (&id)[5]) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(std::byte(id[i]));
  }
  /// A chunk without children: id, content size, children size 0, content.
  void Chunk(const char (&id)[5], const std::vector<std::byte>& content) {
    Id(id);
    Int32(int32_t(content.size()));
    Int32(0);
    bytes_.insert(bytes_.end(), content.begin(), content.end());
  }
  std::vector<std::byte>& Bytes() { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
};

uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::vector<std::byte> SerializeVox(const VoxScene& scene) {
  const Vec3i s = scene.Size;
  for (int32_t axis : {s.x, s.y, s.z})
    if (axis < 1 || axis > VoxLimits::MaxModelSize)
      throw std::invalid_argument("a .vox model is 1.." + std::to_string(VoxLimits::MaxModelSize) +
                                  " cells per axis, not " + std::to_string(s.x) + " × " + std::to_string(s.y) + " × " +
                                  std::to_string(s.z));
  ByteWriter size;
  // The editor's axes: x, then our z, then our y (up).
  size.Int32(s.x);
  size.Int32(s.z);
  size.Int32(s.y);
  ByteWriter voxels;
  voxels.Int32(int32_t(scene.Voxels.size()));
  for (const auto& [v, index] : scene.Voxels) {
    // With sizes of at most 256, this also guarantees that the coordinates fit the single bytes
    // written below.
    if (v.x < 0 || v.y < 0 || v.z < 0 || v.x >= s.x || v.y >= s.y || v.z >= s.z)
      throw std::invalid_argument("voxel (" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " +
                                  std::to_string(v.z) + ") lies outside the model");
    if (index == 0) throw std::invalid_argument("voxel with palette index 0 (indices start at 1)");
    voxels.Byte(uint8_t(v.x));
    voxels.Byte(uint8_t(v.z));
    voxels.Byte(uint8_t(v.y));
    voxels.Byte(index);
  }
  ByteWriter palette;
  // Entry i of the chunk is palette index i + 1; the 256th entry is unused.
  for (size_t i = 1; i <= 256; ++i) {
    Rgba c = i < 256 ? scene.Palette[i] : Rgba(0.0f);
    for (float channel : {c.r, c.g, c.b, c.a}) palette.Byte(ToByte(channel));
  }
  // Built before the file itself because MAIN's header states their total size. SIZE must directly
  // precede XYZI, as ParseVox pairs them in that order.
  ByteWriter children;
  children.Chunk("SIZE", size.Bytes());
  children.Chunk("XYZI", voxels.Bytes());
  children.Chunk("RGBA", palette.Bytes());

  ByteWriter file;
  file.Id("VOX ");
  file.Int32(150);
  file.Id("MAIN");
  file.Int32(0);
  file.Int32(int32_t(children.Bytes().size()));
  file.Bytes().insert(file.Bytes().end(), children.Bytes().begin(), children.Bytes().end());
  return std::move(file.Bytes());
}

void WriteVoxFile(const std::filesystem::path& file, const VoxScene& scene) {
  // Serialised before the disk is touched, so an invalid scene throws and leaves an existing file
  // as it was.
  std::vector<std::byte> bytes = SerializeVox(scene);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    // The inner scope closes the stream before the rename; some platforms refuse to rename an open
    // file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Pushes out buffered data so that a full disk shows up in the check below and not unnoticed
    // in the destructor.
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw std::runtime_error(file.string() + ": cannot write the file");
    }
  }
  std::error_code ec;
  // The target's name gets the new content only after a complete write.
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error(file.string() + ": cannot write the file");
  }
}

VoxScene MakeVoxScene(std::span<const std::pair<Vec3i, Rgba>> voxels) {
  if (voxels.empty()) throw std::invalid_argument("a .vox model needs at least one voxel");
  Vec3i lo = voxels.front().first, hi = lo;
  std::vector<Rgba> colors;
  colors.reserve(voxels.size());
  for (const auto& [v, color] : voxels) {
    lo = Min(lo, v);
    hi = Max(hi, v);
    colors.push_back(color);
  }
  ReducedPalette palette = ReducePalette(colors);
  VoxScene scene;
  scene.ModelCount = 1;
  scene.PlacedModels = 1;
  // Both corners are inclusive, hence the added one: lo (2, 0, -1) and hi (4, 0, 1) give size (3,
  // 1, 3).
  scene.Size = hi - lo + Vec3i::One();
  scene.HasPaletteChunk = true;
  for (size_t e = 0; e < palette.Colors.size(); ++e) scene.Palette[e + 1] = palette.Colors[e];
  scene.Voxels.reserve(voxels.size());
  // Entries count from 0 and palette indices from 1. The highest entry is 254, so the sum still
  // fits a byte. A coordinate listed twice keeps its last colour.
  for (size_t i = 0; i < voxels.size(); ++i) scene.Voxels[voxels[i].first - lo] = uint8_t(palette.Entries[i] + 1);
  return scene;
}

}  // namespace crumble
