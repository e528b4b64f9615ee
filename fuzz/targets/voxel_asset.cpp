// seeds: content/voxels/*.json content/voxels/*/*.json
// Descriptors read, and what they read written and read back the same; read from the text in one
// pass, each gives what the parsed document gives, or the same error.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "host/asset_store.h"
#include "voxels/vox_file.h"
#include "voxels/voxel_asset_loader.h"

// Reads the input as a voxel descriptor by two routes, through a parsed document and straight from
// the text, and aborts if they disagree. It then writes the asset out, reads it back and aborts if
// a voxel changed. Rejected input is a normal end as long as both routes reject it alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crumble;
  host::Engine& engine = fuzz::Engine();
  // Turns a read into one comparable string, either the asset written back as JSON or "error: "
  // and the message, so the two routes must match in failure text as well as in content.
  auto outcome = [&](auto read) -> std::string {
    host::ReadContext ctx(engine, "voxels/fuzz.json");
    auto loadSource = [&](const std::string& source, bool merge) {
      return ReadVoxFile(engine.Assets().Resolve(source, &ctx), source, VoxReadOptions{merge});
    };
    try {
      return WriteVoxelMeshAsset(*read(ctx, loadSource)).dump();
    } catch (const host::ContentError& e) {
      return std::string("error: ") + e.what();
    }
  };
  std::string text = fuzz::Text(data, size);
  std::string viaDocument = outcome([&](host::ReadContext& ctx, const auto& loadSource) {
    return ReadVoxelMeshAsset(host::AssetStore::ParseJson(text, "voxels/fuzz.json"), ctx, loadSource);
  });
  std::string inOnePass = outcome(
      [&](host::ReadContext& ctx, const auto& loadSource) { return ReadVoxelMeshAssetText(text, ctx, loadSource); });
  if (inOnePass != viaDocument) std::abort();
  fuzz::ExpectOnlyContentErrors([&] {
    host::ReadContext ctx(engine, "voxels/fuzz.json");
    auto loadSource = [&](const std::string& source, bool merge) {
      return ReadVoxFile(engine.Assets().Resolve(source, &ctx), source, VoxReadOptions{merge});
    };
    auto asset =
        ReadVoxelMeshAsset(host::AssetStore::ParseJson(fuzz::Text(data, size), "voxels/fuzz.json"), ctx, loadSource);
    CheckAssetCost(asset->GetVoxelData(), "voxels/fuzz.json");
    host::ReadContext again(engine, "voxels/written.json");
    auto reread = ReadVoxelMeshAsset(WriteVoxelMeshAsset(*asset), again, loadSource);
    // The sizes must match before the loop below, which advances the second iterator without
    // testing for its end.
    if (reread->GetVoxelData().size() != asset->GetVoxelData().size()) std::abort();
    auto it = reread->GetVoxelData().begin();
    // Voxels are paired by position in the iteration, so a reread map holding the same voxels in
    // another order also aborts.
    for (const auto& [v, voxel] : asset->GetVoxelData()) {
      if (it->first != v || it->second.Color != voxel.Color || it->second.SideDurability != voxel.SideDurability)
        std::abort();
      ++it;
    }
  });
  return 0;
}
