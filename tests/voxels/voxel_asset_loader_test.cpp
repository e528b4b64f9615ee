/*
 * Checks that two ways of reading a voxel mesh asset agree: parsing the text into a JSON document
 * first, or reading it in one pass. Each text in a table goes through both, and each result is
 * flattened to a string, either the asset written back as JSON or the error message. The two
 * strings must be equal, so a difference in voxel order, colour, durability or error wording shows
 * up. A flag in each case also states whether the text must fail, which catches both readers being
 * wrong in the same way.
 */
#include "voxels/voxel_asset_loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"

namespace crumble {
namespace {

/// What a read gives, comparable: the asset as written back (voxels in order, colours and side
/// durabilities exactly), or the error's full text.
std::string Outcome(host::Engine& engine,
                    const std::function<std::shared_ptr<VoxelMeshAsset>(host::ReadContext&)>& read) {
  // Each read gets a fresh context under the same file name, so nothing carries over from the
  // other reader and the name cannot make the messages differ.
  host::ReadContext ctx(engine, "voxels/case.json");
  try {
    // The read must return an asset, as the pointer is dereferenced unchecked. Writing it back
    // stays inside the try, so a ContentError raised there counts as an outcome too.
    return WriteVoxelMeshAsset(*read(ctx)).dump();
  } catch (const host::ContentError& e) {
    // The table test recognises a failure by this prefix. Exceptions of other types are not caught
    // and fail the test.
    return std::string("error: ") + e.what();
  }
}

// Both readers get this model loader, so a case that names a source fails without touching a real
// file.
VoxScene NoModel(const std::string& source, bool) { throw host::ContentError(source, "", "no models in this test"); }

TEST(VoxelAssetTextTest, ReadingInOnePassGivesWhatTheDocumentGivesErrorsIncluded) {
  // Opening and closing brackets balance, so the text is well-formed JSON and only its use as a
  // value can be refused.
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  struct Case {
    const char* name;
    std::string text;
    // True when both readers must end in an error.
    bool fails;
  };
  // Several cases sit just past a numeric limit: 2147483648 is one more than a 32-bit int holds,
  // 1e-50 becomes zero as a float, 1e39 exceeds the largest float (about 3.4e38) and 1e400 the
  // largest double (about 1.8e308). Others depend on order: in the first, a voxel without its own
  // durability is met before the default of 3 is known, and where "Voxels" appears twice, the
  // later value counts even if it is the number 1 and the earlier array was fine.
  const Case cases[] = {
      {"the default side durability written after the voxels",
       R"({"Voxels": [[0,0,0,"#ff0000"], [1,0,0,"#00FF0080", 2]], "type": "VoxelMeshAsset", "SideDurability": 3})",
       false},
      {"colours as numbers, whole and not",
       R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,[1,0,0.5,1]], [-1,-2,-3,[0.44999998807907104,0.4,0,1.0]],
           [2,0,0,[-0.0,1e-3,0,1], 1e-3]]})",
       false},
      {"objects among arrays",
       R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"], {"Position": [1,0,0], "Color": "#000000"}]})",
       false},
      {"a whole coordinate written with a fraction", R"({"type": "VoxelMeshAsset", "Voxels": [[1.0,0,2e0,"#ffffff"]]})",
       false},
      {"swatches name voxels too",
       R"({"type": "VoxelMeshAsset", "Swatches": [{"Color": "#ff0000", "Voxels": [[0,0,0]]}],
           "Voxels": [[0,0,0,"#ff0000"]], "Target": "t", "Durability": 9})",
       false},
      {"an escaped key", R"({"type": "VoxelMeshAsset", "\u0056oxels": [[0,0,0,"#ff0000"]]})", false},
      {"no voxels", R"({"type": "VoxelMeshAsset", "Voxels": []})", false},
      {"voxels twice, the last kept", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ff0000"]], "Voxels": 1})",
       true},
      {"voxels twice, arrays both",
       R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ff0000"]], "Voxels": [[1,0,0,"#ff0000"]]})", false},
      {"regions and single voxels over the inline ones",
       R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"], [0,1,0,"#ffffff",7]],
           "RegionSideDurability": [{"Min": [0,1,0], "Max": [0,1,0], "SideDurability": 3}],
           "VoxelSideDurability": [[0,0,0,8]]})",
       false},
      {"a second voxel at one place", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"], [0,0,0,"#000000"]]})",
       true},
      {"a coordinate beyond 32 bits", R"({"type": "VoxelMeshAsset", "Voxels": [[2147483648,0,0,"#ffffff"]]})", true},
      {"a fractional coordinate", R"({"type": "VoxelMeshAsset", "Voxels": [[0.5,0,0,"#ffffff"]]})", true},
      {"too wide", R"({"type": "VoxelMeshAsset", "Voxels": [[-2147483648,0,0,"#ffffff"]]})", true},
      {"a channel above 1", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,[1.5,0,0,1]]]})", true},
      {"three channels", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,[1,0,0]]]})", true},
      {"a nested colour", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,[[1],0,0,1]]]})", true},
      {"a short hex colour", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#fff"]]})", true},
      {"a hex colour with a wrong digit", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ff00zz"]]})", true},
      {"a zero side durability", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff",0]]})", true},
      {"a side durability too small for a float", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff",1e-50]]})",
       true},
      {"a side durability too large for a float", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff",1e39]]})",
       true},
      {"a string side durability", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff","2"]]})", true},
      {"too few values", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0]]})", true},
      {"too many values", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff",1,2]]})", true},
      {"a number for a voxel", R"({"type": "VoxelMeshAsset", "Voxels": [1]})", true},
      {"voxels that are no list", R"({"type": "VoxelMeshAsset", "Voxels": "many"})", true},
      {"voxels beside a source",
       R"({"type": "VoxelMeshAsset", "Source": "voxels/a.vox", "Voxels": [[0,0,0,"#ffffff"]]})", true},
      {"a wrong type after the voxels", R"({"Voxels": [[0,0,0,"#ffffff"]], "type": "Mesh"})", true},
      {"an unknown field after the voxels", R"({"type": "VoxelMeshAsset", "Voxels": [], "Colour": 1})", true},
      {"not an object", R"([[0,0,0,"#ffffff"]])", true},
      {"a trailing comma", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff"],]})", true},
      {"text after the object", R"({"type": "VoxelMeshAsset", "Voxels": []} x)", true},
      {"a comment", R"({"type": "VoxelMeshAsset", /* note */ "Voxels": []})", true},
      {"a number beyond a double", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ffffff",1e400]]})", true},
      {"nesting too deep", R"({"type": "VoxelMeshAsset", "Target": )" + deep + "}", true},
      {"cut short", R"({"type": "VoxelMeshAsset", "Voxels": [[0,0,0,"#ff)", true},
  };
  host::Engine engine(host::EngineOptions{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsing happens inside the callback so that syntax errors are caught by Outcome and compared
    // like the rest.
    std::string viaDocument = Outcome(engine, [&](host::ReadContext& ctx) {
      return ReadVoxelMeshAsset(host::AssetStore::ParseJson(c.text, ctx.File()), ctx, NoModel);
    });
    std::string inOnePass =
        Outcome(engine, [&](host::ReadContext& ctx) { return ReadVoxelMeshAssetText(c.text, ctx, NoModel); });
    EXPECT_EQ(inOnePass, viaDocument);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // outcome begins with the prefix.
    EXPECT_EQ(viaDocument.rfind("error: ", 0) == 0, c.fails) << viaDocument;
  }
}

}  // namespace
}  // namespace crumble
