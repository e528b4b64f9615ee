/*
 * Gives the inner voxels of a voxelized model the texture coordinate and sub-mesh of their nearest
 * surface voxel, then merges both sets into one surface. ColorizeCenterAndCombine drives this:
 * SaveData takes hold of the group's arrays, ConvertCenterVoxels looks up the data for each inner
 * position, and the joined arrays replace the group's before its cubes are rebuilt. The lookup
 * works on spans alone, so it touches neither the group nor the saved fields.
 */
#include "voxels/voxelized_mesh_data_converter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "host/jobs.h"
#include "host/voxelized_group.h"
#include "voxels/nearest_point_tree.h"

namespace crumble {

void VoxelizedMeshDataConverter::SaveData() {
  host::VoxelizedGroup* group = VoxelMesh.Get();
  if (!group) throw std::logic_error("the converter has no voxel group to read");
  const host::VoxelizedGroup::SurfaceArrays& surface = group->Surface();
  VoxelsPositions = surface.Positions;
  Uvs = surface.Uvs;
  SubmeshIndexes = surface.Submeshes;
}

void VoxelizedMeshDataConverter::ColorizeCenterAndCombine() {
  host::VoxelizedGroup* group = VoxelMesh.Get();
  if (!group) throw std::logic_error("the converter has no voxel group to convert");
  const std::vector<Vec3>& inner = group->InnerPositions();
  // Tested before SaveData, so a refusal leaves the three fields untouched too. With no inner
  // voxels, an empty surface passes.
  if (!inner.empty() && group->Surface().Positions->empty())
    throw std::logic_error("the voxel group has " + std::to_string(inner.size()) +
                           " inner voxels but no surface voxel to colour them from");
  SaveData();
  CenterVoxels center = ConvertCenterVoxels(*VoxelsPositions, *Uvs, *SubmeshIndexes, inner);

  // Joined in new arrays because the three fields still share the group's own, and appending in
  // place would alter the saved surface data. Surface entries come first in all three: with 100
  // surface voxels, inner voxel 5 lands at index 105 in each.
  host::VoxelizedGroup::SurfaceArrays combined;
  combined.Positions->reserve(VoxelsPositions->size() + inner.size());
  combined.Positions->insert(combined.Positions->end(), VoxelsPositions->begin(), VoxelsPositions->end());
  combined.Positions->insert(combined.Positions->end(), inner.begin(), inner.end());
  combined.Uvs->reserve(combined.Positions->size());
  combined.Uvs->insert(combined.Uvs->end(), Uvs->begin(), Uvs->end());
  combined.Uvs->insert(combined.Uvs->end(), center.innerVoxelsUv.begin(), center.innerVoxelsUv.end());
  combined.Submeshes->reserve(combined.Positions->size());
  combined.Submeshes->insert(combined.Submeshes->end(), SubmeshIndexes->begin(), SubmeshIndexes->end());
  combined.Submeshes->insert(combined.Submeshes->end(), center.innerSubmeshes.begin(), center.innerSubmeshes.end());

  // The group changes only from here on. The inner positions are read through a reference into it,
  // so they must be copied out before this call.
  group->RemoveInnerVoxels();
  group->SetSurface(std::move(combined));
  group->RebuildVoxels();
}

VoxelizedMeshDataConverter::CenterVoxels VoxelizedMeshDataConverter::ConvertCenterVoxels(
    std::span<const Vec3> outerVoxels, std::span<const Vec2> outerVoxelsUv, std::span<const int32_t> outerSubmeshes,
    std::span<const Vec3> innerVoxelsPositions) {
  if (outerVoxelsUv.size() != outerVoxels.size() || outerSubmeshes.size() != outerVoxels.size())
    throw std::invalid_argument("the outer voxel arrays differ in length (" + std::to_string(outerVoxels.size()) +
                                " positions, " + std::to_string(outerVoxelsUv.size()) + " texture coordinates, " +
                                std::to_string(outerSubmeshes.size()) + " sub-mesh indices)");
  CenterVoxels result;
  if (innerVoxelsPositions.empty()) return result;
  if (innerVoxelsPositions.size() > size_t(std::numeric_limits<int>::max()))
    throw std::invalid_argument("too many inner voxels");
  if (outerVoxels.empty())
    throw std::invalid_argument(std::to_string(innerVoxelsPositions.size()) +
                                " inner voxels but no outer voxel to take their data from");
  auto finite = [](Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  if (!std::all_of(outerVoxels.begin(), outerVoxels.end(), finite) ||
      !std::all_of(innerVoxelsPositions.begin(), innerVoxelsPositions.end(), finite))
    throw std::invalid_argument("a voxel position is not finite");
  NearestPointTree tree(outerVoxels);
  // Sized up front so that each batch writes its own elements and neither vector grows while
  // workers run. The batches borrow these locals by reference, hence the Complete before
  // returning.
  result.innerVoxelsUv.resize(innerVoxelsPositions.size());
  result.innerSubmeshes.resize(innerVoxelsPositions.size());
  // Batches on the worker threads; each voxel's answer depends on nothing but the tree, so the
  // result is the same however the batches run.
  host::ScheduleParallelForBatches(int(innerVoxelsPositions.size()), 2048, [&](int begin, int end) {
    // Local to the batch, so no batch depends on another's answer; -1 stands for no earlier
    // answer.
    int32_t previous = -1;
    for (auto i = size_t(begin); i < size_t(end); ++i) {
      // Inner voxels come in grid order, so the last answer is a close bound for the next query.
      int32_t j = tree.Nearest(innerVoxelsPositions[i], previous);
      result.innerVoxelsUv[i] = outerVoxelsUv[size_t(j)];
      result.innerSubmeshes[i] = outerSubmeshes[size_t(j)];
      previous = j;
    }
  }).Complete();
  return result;
}

}  // namespace crumble
