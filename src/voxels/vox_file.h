// Reader of .vox voxel models, the format of the voxel editors designers use.
//
// Chunks read: SIZE and XYZI (one pair per model), RGBA (the palette; the editor's default palette
// when it is absent), and the scene graph (nTRN transforms, nGRP groups, nSHP shapes) that places
// models in a scene. Every other chunk is skipped. Palette indices start at 1.
//
// Several models are merged by their scene placement (translations and the 90-degree rotations of
// nTRN frames, frame 0); a file without a scene graph, or a read that asks for it, takes the first
// model alone. The editor's grid is z-up; ours is y-up, so (x, y, z) maps to (x, z, y). The merged
// voxels are shifted so that the lowest corner of the placed models' boxes is (0, 0, 0).
//
// Every read is bounds-checked. A truncated or malformed file, a chunk that runs past its parent, a
// size over the limits below, or a voxel outside its model's size is a host::ContentError naming
// the file and the byte offset ("offset 1024"); nothing is read outside the file's bytes.
//
// Parsing touches no shared state, so it is safe on any thread; the caller owns the scene returned,
// and DefaultVoxPalette() refers to static storage, valid for the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <tsl/ordered_map.h>

#include "host/math.h"

namespace crumble {

struct VoxLimits {
  static constexpr int64_t MaxFileBytes = 64ll << 20;
  /// Cells per axis of one model, as the format can address them.
  static constexpr int MaxModelSize = 256;
  static constexpr int MaxModels = 4096;
  /// Voxels of the merged scene.
  static constexpr int64_t MaxVoxels = int64_t(1) << 22;
  /// Cells per axis of the merged scene's box.
  static constexpr int MaxSceneExtent = 2048;
  /// Cells of the merged scene's box (a voxel mesh keeps a dense grid over it).
  static constexpr int64_t MaxSceneCells = int64_t(1) << 24;
  static constexpr int MaxSceneNodes = 65536;
  static constexpr int MaxSceneDepth = 256;
  static constexpr int MaxDictionaryEntries = 4096;
};

struct VoxReadOptions {
  /// Merge every model placed by the scene graph; false: take the first model only.
  bool mergeModels = true;
};

/// The voxels of a .vox file in our y-up grid.
struct VoxScene {
  /// Models stored in the file.
  int ModelCount = 0;
  /// Model instances that were merged into Voxels.
  int PlacedModels = 0;
  /// Cells per axis of the box of the placed models (y-up), which starts at (0, 0, 0).
  Vec3i Size{};
  /// Coordinate → palette index (1..255), in file order; a later voxel at the same coordinate
  /// replaces the earlier one's colour.
  tsl::ordered_map<Vec3i, uint8_t> Voxels;
  /// Colour of each palette index; index 0 is unused.
  std::array<Rgba, 256> Palette{};
  /// False when the file had no RGBA chunk and the default palette was used.
  bool HasPaletteChunk = false;
};

/// The editor's default palette, index 0 unused, as 0xAABBGGRR.
const std::array<uint32_t, 256>& DefaultVoxPalette();

/// Parses a whole file already in memory; `fileName` names it in errors.
VoxScene ParseVox(std::span<const std::byte> bytes, const std::string& fileName, VoxReadOptions options = {});
/// Reads and parses a file; errors name `displayName` (the path when empty).
VoxScene ReadVoxFile(const std::filesystem::path& file, const std::string& displayName = {},
                     VoxReadOptions options = {});

}  // namespace crumble
