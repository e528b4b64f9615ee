// Voxel assets as content. A content path ending in ".vox" loads the model itself (durability 35,
// side durability 1), "builtin:empty-voxels" is an asset without voxels, and any other path is a
// JSON descriptor:
//
//   {
//     "type": "VoxelMeshAsset",
//     "Target": "house",                    optional: what the asset was authored from
//     "Durability": 35,                     optional, >= 0
//     "SideDurability": 1,                  optional, > 0: every voxel's unless said otherwise
//     "Source": "voxels/house.vox",         a model in the content folder, or...
//     "MergeModels": true,                  ...(optional) merge its placed models, or take the first
//     "PaletteSideDurability": {"12": 3},   ...(optional) side durability by palette index 1..255
//     "Voxels": [[0, 0, 0, "#ff8800"],      ...or the voxels inline: x, y, z, colour and optionally
//                [1, 0, 0, "#ff8800", 2],      the side durability, or as objects
//                {"Position": [2, 0, 0], "Color": "#ff8800", "SideDurability": 2}],
//     "RegionSideDurability": [{"Min": [0, 0, 0], "Max": [3, 9, 3], "SideDurability": 4}],
//                                           optional: side durability inside boxes (inclusive)
//     "VoxelSideDurability": [[1, 0, 0, 2.5]],   optional: of single voxels, which must exist
//     "Swatches": [{"Color": "#ff8800", "Voxels": [[0, 0, 0]]}]   optional authoring groups
//   }
//
// Side durability is the default, then the palette entry's, then the regions' in list order, then
// the single voxels'. Voxels keep their order (the source model's, or the list's). Every mistake is a
// host::ContentError naming the file and the JSON path (or, inside a model, the byte offset).
//
// Each call returns a new asset (shared_ptr) for the caller to keep or share. The loader touches
// nothing of the engine but its content folder, so a scene's voxel assets are read on a worker
// before the scene is built (host/assets_ahead.h); ReadVoxelMeshAsset may run on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/field_codec.h"
#include "host/read_context.h"
#include "voxels/vox_file.h"
#include "voxels/voxel_mesh_asset.h"

namespace crumble {

/// The content path of an empty asset, for meshes that are filled at run time (bodies, flights,
/// debris): "meshAsset": "builtin:empty-voxels". Every mesh copies it before its first voxel.
inline constexpr const char* EmptyVoxelMeshAssetPath = "builtin:empty-voxels";

struct VoxImportSettings {
  float Durability = 35.0f;
  /// Side durability of voxels whose palette index has no entry below.
  float SideDurability = 1.0f;
  std::map<int, float> PaletteSideDurability;
};

/// What one asset may cost. Every exposed voxel face becomes a quad of the mesh (four vertices, six
/// indices and the buffers around them, a few hundred bytes): a small checkerboard model could
/// otherwise ask for gigabytes.
struct VoxelAssetLimits {
  static constexpr int64_t MaxExposedFaces = int64_t(1) << 20;
};

/// Faces of the voxels not covered by a neighbouring voxel: the quads a mesh of them shows.
int64_t CountExposedFaces(const VoxelDataMap& voxels);
/// Raises a ContentError naming `file` when the voxels would cost more than the limits allow.
void CheckAssetCost(const VoxelDataMap& voxels, const std::string& file);

/// The asset of an imported model: its voxels in file order, coloured from its palette.
std::shared_ptr<VoxelMeshAsset> MakeVoxelMeshAsset(const VoxScene& scene, const VoxImportSettings& settings = {});

/// Reads a JSON descriptor. `loadSource(contentPath)` reads the model a "Source" names.
std::shared_ptr<VoxelMeshAsset> ReadVoxelMeshAsset(
    const host::Json& json, host::ReadContext& ctx,
    const std::function<VoxScene(const std::string& contentPath, bool mergeModels)>& loadSource);

/// Reads a descriptor's text (named ctx.File() in its errors). Inline voxels of the array form go
/// from the parser straight into the asset, without a document of every voxel; the asset, and
/// every error, are those of ReadVoxelMeshAsset on the parsed document.
std::shared_ptr<VoxelMeshAsset> ReadVoxelMeshAssetText(
    const std::string& text, host::ReadContext& ctx,
    const std::function<VoxScene(const std::string& contentPath, bool mergeModels)>& loadSource);

/// A descriptor with the voxels inline, which ReadVoxelMeshAsset reads back to the same asset.
host::Json WriteVoxelMeshAsset(const VoxelMeshAsset& asset);

/// "#rrggbb", or "#rrggbbaa" when the colour is not opaque.
std::string ColorToHex(Rgba color);
/// The colour as a descriptor writes it: hex when every channel lies on the 8-bit grid (as every
/// colour of a model does), otherwise the four numbers, so that it reads back unchanged.
host::Json ColorToJson(Rgba color);

}  // namespace crumble
