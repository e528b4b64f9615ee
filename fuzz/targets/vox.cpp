// seeds: content/voxels/*/*.vox ../shared/vox/*/*.vox
#include "fuzz_support.h"
#include "voxels/vox_file.h"
#include "voxels/voxel_asset_loader.h"

// Takes the bytes from memory through parsing, asset building and the cost check; a ContentError
// at one step skips the rest, so only finished assets are costed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  crumble::fuzz::ExpectOnlyContentErrors([&] {
    auto scene = crumble::ParseVox(std::as_bytes(std::span(data, size)), "fuzz.vox");
    auto asset = crumble::MakeVoxelMeshAsset(scene);
    crumble::CheckAssetCost(asset->GetVoxelData(), "fuzz.vox");
  });
  return 0;
}
