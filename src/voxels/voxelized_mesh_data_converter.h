// VoxelizedMeshDataConverter: an authoring step run on a voxelized model (host::VoxelizedGroup).
// The voxelizer colours only the surface voxels (a texture coordinate and a sub-mesh each) and
// leaves the inner voxels with positions only; the converter gives every inner voxel the data of
// its nearest surface voxel, merges the inner voxels into the surface arrays and has the group
// rebuild its cubes, so that the whole solid is coloured. Nothing in the running game calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble {

namespace host {
class VoxelizedGroup;
}

class VoxelizedMeshDataConverter : public host::Component {
 public:
  /// The model to convert.
  host::Ref<host::VoxelizedGroup> VoxelMesh;
  /// The group's surface arrays as last saved (the arrays themselves, shared with the group until
  /// it installs new ones). Entry i of each describes the same voxel.
  std::shared_ptr<std::vector<Vec3>> VoxelsPositions;
  std::shared_ptr<std::vector<Vec2>> Uvs;
  std::shared_ptr<std::vector<int32_t>> SubmeshIndexes;

  struct CenterVoxels {
    std::vector<Vec2> innerVoxelsUv;
    std::vector<int32_t> innerSubmeshes;
  };

  /// Takes the group's current surface arrays into the three fields. Throws std::logic_error
  /// when there is no group.
  void SaveData();

  /// The conversion: saves the surface data, gives each inner voxel its nearest surface voxel's
  /// data, appends the inner voxels to the surface arrays, removes them as inner voxels and
  /// rebuilds the cubes. The fields keep the surface data from before. Throws std::logic_error
  /// (leaving the group as it was) when there is no group, or when it has inner voxels but no
  /// surface voxel to take their data from.
  void ColorizeCenterAndCombine();

  /// For each inner voxel in order, the texture coordinate and sub-mesh of the nearest outer
  /// voxel (Euclidean distance; the lowest index among equally near ones). Answers exactly as the
  /// direct search over every outer voxel would, through a k-d tree, on the worker threads. Throws
  /// std::invalid_argument when the outer arrays differ in length, a position is not finite, or
  /// there are inner voxels but no outer one.
  static CenterVoxels ConvertCenterVoxels(std::span<const Vec3> outerVoxels, std::span<const Vec2> outerVoxelsUv,
                                          std::span<const int32_t> outerSubmeshes,
                                          std::span<const Vec3> innerVoxelsPositions);
};

}  // namespace crumble
