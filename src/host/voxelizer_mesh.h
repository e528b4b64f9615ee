// The input of the mesh voxelizer: triangles grouped in sub-meshes, each sub-mesh with its material
// (a base colour and, optionally, a base-colour texture). Filled by a model reader (see
// tools/crumble-voxelize) or by hand in tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/math.h"

namespace crumble::host {

/// An 8-bit RGBA picture, top row first (as image files store it).
struct TextureImage {
  int Width = 0;
  int Height = 0;
  /// Width × Height × 4 bytes.
  std::vector<uint8_t> Pixels;

  /// The texel under `uv` (origin at the picture's bottom-left, v up), repeating outside 0..1.
  /// [Limit: a picture of at least one texel]
  Rgba Sample(Vec2 uv) const;
};

struct VoxelizerMaterial {
  /// The base colour; multiplies the texture where there is one.
  Rgba Color{0.8f, 0.8f, 0.8f, 1.0f};
  /// Shared by the sub-meshes whose materials use the same picture; may be null.
  std::shared_ptr<const TextureImage> Texture;

  /// The colour at texture coordinate `uv`.
  Rgba ColorAt(Vec2 uv) const;
};

struct VoxelizerMesh {
  struct Triangle {
    std::array<uint32_t, 3> Corners{};
    /// Index into Submeshes.
    int32_t Submesh = 0;
  };

  /// [Units: model] Corner positions in the game's axes (left-handed, y up).
  std::vector<Vec3> Positions;
  /// Texture coordinate of each position, or empty when the model has none.
  std::vector<Vec2> Uvs;
  std::vector<Triangle> Triangles;
  /// The material of each sub-mesh.
  std::vector<VoxelizerMaterial> Submeshes;
};

}  // namespace crumble::host
