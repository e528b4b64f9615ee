// Reduction of a model's colours to a .vox palette (at most 255 entries, as the format allows).
// Up to the limit every distinct colour keeps an entry of its own, in order of first use; above it
// the colours are grouped by median cut (each group split at the median of its widest channel,
// weighted by how many voxels use each colour) and each colour takes the nearest group colour.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/math.h"

namespace crumble {

struct ReducedPalette {
  /// The palette entries, at most the limit.
  std::vector<Rgba> Colors;
  /// For each input colour, its entry in Colors.
  std::vector<uint8_t> Entries;
};

/// Colours are compared as 8-bit channels (as the file stores them). [Limit: maxColors 1..255]
ReducedPalette ReducePalette(std::span<const Rgba> colors, size_t maxColors = 255);

}  // namespace crumble
