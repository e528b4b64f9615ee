// The texture every voxel face samples: a grid of 16 x 16 cells, generated at start-up. A voxel
// quad's texture coordinates cover the middle half of the cell nearest (0, 0), so that cell holds
// one face's look: full brightness inside, darkening softly towards the face's border, which makes
// neighbouring voxels of one colour read as separate blocks. The quarter of a cell around that face
// keeps the border shade so that filtering never pulls in light from outside the face. The other
// cells are plain white.
#pragma once

#include "host/render/image.h"

namespace crumble::host {

struct VoxelTextureLook {
  /// Pixels along one cell's edge. [Limit: >= 4, a power of two keeps mipmaps exact]
  int cellPixels = 32;
  /// Width of the darkened border as a share of the face's edge. [Limit: 0 < w < 0.5]
  float bevelWidth = 0.14f;
  /// Brightness at the very border of the face, 1 in its interior. [Limit: 0..1]
  float borderBrightness = 0.7f;
};

inline constexpr int VoxelTextureCells = 16;

/// The texture's pixels; row 0 holds texture coordinate v = 0 (the first row given to the device).
Image GenerateVoxelTexture(const VoxelTextureLook& look = {});

/// Brightness of the face at face coordinates (s, t) in 0..1 each: what cell (0, 0) holds there.
float VoxelFaceBrightness(float s, float t, const VoxelTextureLook& look = {});

}  // namespace crumble::host
