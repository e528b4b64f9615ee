// Writer of .vox voxel models, so that models made by our tools open in the voxel editors
// designers use. One model (SIZE, XYZI) and its palette (RGBA); no scene graph. Our y-up grid goes
// back to the editor's z-up one, (x, y, z) → (x, z, y), so that ReadVoxFile reads the same voxels.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "host/math.h"
#include "voxels/vox_file.h"

namespace crumble {

/// The file's bytes for `scene`: Size is the model's, every voxel lies inside it with a palette
/// index 1..255, and Palette[1..255] are the colours. Throws std::invalid_argument for a size
/// outside 1..VoxLimits::MaxModelSize on any axis, a voxel outside the size or with index 0.
std::vector<std::byte> SerializeVox(const VoxScene& scene);

/// Writes the file whole or not at all (a temporary file renamed over the target). Throws
/// std::runtime_error naming the file when it cannot be written.
void WriteVoxFile(const std::filesystem::path& file, const VoxScene& scene);

/// A scene of coloured voxels: the box starts at the lowest voxel, and the colours are reduced
/// to a palette of at most 255 entries (see vox_palette.h). [Limit: at least one voxel]
VoxScene MakeVoxScene(std::span<const std::pair<Vec3i, Rgba>> voxels);

}  // namespace crumble
