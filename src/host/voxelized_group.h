// VoxelizedGroup: the mesh voxelizer used while authoring content. It turns a triangle mesh into a
// group of voxel cubes on a grid of N cells along the mesh's longest side:
//
//   - surface voxels: every cell whose box overlaps a triangle (exact test, touching counts); each
//     takes the texture coordinate and sub-mesh of the triangle point nearest to the cell's centre
//     (the lowest triangle index among equally near ones);
//   - inner voxels: the cells whose centres lie inside the mesh and that are not surface voxels,
//     found by scanline parity along the three axes (a cell is inside when at least two of the
//     three scanlines through its centre say so, which keeps a small hole in a mesh from filling or
//     emptying a whole row). Inner voxels have positions only.
//
// The cubes are built from the surface arrays alone (RebuildVoxels), each coloured by its
// sub-mesh's material at its texture coordinate. The converter in voxels/ gives the inner voxels
// the data of their nearest surface voxel and merges them into the surface arrays.
//
// Positions are voxel centres in grid units: cell (x, y, z) sits at (x + 0.5, y + 0.5, z + 0.5).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/voxelizer_mesh.h"

namespace crumble::host {

class VoxelizedGroup : public Component {
 public:
  /// Cells along the longest side. [Limit: 1..MaxSize]
  static constexpr int MaxSize = 256;

  /// The three parallel surface arrays; entry i of each describes the same voxel.
  struct SurfaceArrays {
    std::shared_ptr<std::vector<Vec3>> Positions = std::make_shared<std::vector<Vec3>>();
    std::shared_ptr<std::vector<Vec2>> Uvs = std::make_shared<std::vector<Vec2>>();
    std::shared_ptr<std::vector<int32_t>> Submeshes = std::make_shared<std::vector<int32_t>>();
  };

  struct Cube {
    Vec3i Cell;
    /// Opaque: a cube is solid whatever the texture's alpha says.
    Rgba Color;
  };

  /// Voxelizes `mesh` at `size` cells along its longest side, replacing whatever the group held,
  /// and builds the cubes. Throws std::invalid_argument for a size outside 1..MaxSize, a corner
  /// index or sub-mesh outside the mesh, a position that is not finite, or a mesh without a
  /// triangle of non-zero area.
  void Voxelize(const VoxelizerMesh& mesh, int size);

  /// Cells per axis of the grid; the longest side has `size` of them.
  Vec3i GridSize() const { return gridSize; }
  /// [Units: model] The grid's lowest corner and the edge of one cell.
  Vec3 Origin() const { return origin; }
  float VoxelSize() const { return voxelSize; }

  // --- The voxelizer's arrays -------------------------------------------------------------------
  const SurfaceArrays& Surface() const { return surface; }
  /// Installs new surface arrays. Throws std::invalid_argument unless all three are present and
  /// equally long.
  void SetSurface(SurfaceArrays arrays);
  const std::vector<Vec3>& InnerPositions() const { return innerPositions; }
  void RemoveInnerVoxels() { innerPositions.clear(); }

  /// The material of each sub-mesh, which colours the cubes.
  std::vector<VoxelizerMaterial>& Materials() { return materials; }
  const std::vector<VoxelizerMaterial>& Materials() const { return materials; }

  /// Builds the cubes from the surface arrays, in their order. A sub-mesh index without a
  /// material gives the default material's colour.
  void RebuildVoxels();
  /// The cubes of the last rebuild.
  const std::vector<Cube>& Cubes() const { return cubes; }

 private:
  Vec3i gridSize{0, 0, 0};
  Vec3 origin{0.0f};
  float voxelSize = 0.0f;
  SurfaceArrays surface;
  std::vector<Vec3> innerPositions;
  std::vector<VoxelizerMaterial> materials;
  std::vector<Cube> cubes;
};

}  // namespace crumble::host
