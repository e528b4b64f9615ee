// VoxelMeshAsset: the authored description of one voxel object — the voxels it occupies, each with
// a colour and a side durability, in a map that enumerates in insertion order, plus the durability
// of the whole object. Loaded from content (a JSON descriptor or a .vox model, see
// voxel_asset_loader.h) and shared by every mesh that shows it; a mesh that edits voxels first
// takes a private Duplicate().
// Main thread only; GetVoxelData() and Swatches() are the asset's own containers, valid as long as
// the asset.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "host/event.h"
#include "host/math.h"
#include "voxels/voxel_data.h"

namespace crumble {

/// Coordinate → voxel, enumerated in insertion order (entries are never removed).
using VoxelDataMap = tsl::ordered_map<Vec3i, VoxelData>;

class VoxelMeshAsset {
 public:
  /// Authoring data: a group of voxels that share one colour. Not read by the running game.
  struct ColorSwatch {
    Rgba Color{0.0f};
    std::vector<Vec3i> Voxels;
  };

  /// The asset's name (its file name without the extension).
  std::string Name;
  /// What the asset was authored from (a model file or an object's name). Not read at run time.
  std::string Target;
  /// Toughness of the whole object; the island search divides it by the mesh's voxel size.
  float Durability = 35.0f;

  VoxelMeshAsset() = default;
  VoxelMeshAsset(const VoxelMeshAsset&) = delete;
  VoxelMeshAsset& operator=(const VoxelMeshAsset&) = delete;

  /// The voxel map itself (not a copy). Callers may add entries to a private copy only.
  VoxelDataMap& GetVoxelData() { return voxelData; }
  const VoxelDataMap& GetVoxelData() const { return voxelData; }
  std::vector<ColorSwatch>& Swatches() { return swatches; }
  const std::vector<ColorSwatch>& Swatches() const { return swatches; }

  /// Lowest voxel coordinate and, as minimum + size, the highest one (both occupied; the size is
  /// one less than the number of coordinates spanned). Computed on the first call with voxels and
  /// cached from then on: voxels added later do not change it. An empty asset answers the zero box
  /// and caches nothing.
  BoxInt Bounds() const;

  /// A copy with its own voxel map and swatches, the same Target and Durability, no cached bounds
  /// and no OnUpdated subscribers.
  std::shared_ptr<VoxelMeshAsset> Duplicate() const;

  /// Raised by tools that changed the asset, so that every mesh showing it rebuilds.
  host::Event<> OnUpdated;

 private:
  VoxelDataMap voxelData;
  std::vector<ColorSwatch> swatches;
  mutable std::optional<BoxInt> bounds;
};

}  // namespace crumble
