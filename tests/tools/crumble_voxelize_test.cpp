// The crumble-voxelize authoring command, run as a program on small models the tests write.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/asset_store.h"
#include "host/engine.h"
#include "host/render/image.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "voxels/vox_file.h"
#include "voxels/voxel_asset_loader.h"

namespace crumble {
namespace {

namespace fs = std::filesystem;

fs::path ToolPath() { return testing::ToolPath("crumble-voxelize"); }

using Result = testing::CommandResult;

// Runs the tool through the shared helper; paths and options arrive already joined by spaces, in
// the order the command line needs.
Result RunTool(const std::string& arguments) { return testing::RunCommand(ToolPath().string() + " " + arguments); }

// A unit cube of eight corners and six quads. OBJ counts vertices from 1, and each face lists its
// corners so that its normal points outwards. The colour comes from the material "red", so
// cube.mtl has to lie beside this file.
const char* CubeObj =
    "mtllib cube.mtl\nusemtl red\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";

/// A quad two units square in the xy plane, textured with `texture` by the material.
std::string QuadObj(const std::string& mtl) {
  // Each corner's texture coordinate is its position halved, so (2, 2) gets (1, 1). That keeps the
  // picture unrotated and unmirrored, which the colour checks by corner depend on.
  return "mtllib " + mtl +
         "\nusemtl picture\nv 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";
}

// Packs three bytes into 24 bits and writes them as four 6-bit symbols. A short last group is
// filled with "=": the single byte 1 becomes "AQ==".
std::string Base64(const std::vector<uint8_t>& bytes) {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t left = bytes.size() - i;
    // Bytes past the end count as zero and are not read, so a last group of one or two bytes stays
    // within the vector.
    uint32_t v =
        uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += left > 1 ? alphabet[(v >> 6) & 63] : '=';
    out += left > 2 ? alphabet[v & 63] : '=';
  }
  return out;
}

/// A cube of edge 3 as glTF, its buffer inline, in one blue material.
std::string CubeGltf() {
  // Positions come first and indices second in this one buffer; the offsets and lengths in the
  // JSON below rely on that order.
  std::vector<uint8_t> buffer;
  auto put = [&](const void* p, size_t n) { buffer.insert(buffer.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
  for (int i = 0; i < 8; ++i) {
    // The three low bits of `i` choose x, y and z: corner 5, binary 101, is (3, 0, 3). Eight
    // corners of three floats take 96 bytes.
    float p[3] = {i & 1 ? 3.0f : 0.0f, i & 2 ? 3.0f : 0.0f, i & 4 ? 3.0f : 0.0f};
    put(p, sizeof p);
  }
  // Twelve triangles, two for each side, in terms of the corner numbers above. At two bytes each
  // the 36 indices take 72 bytes.
  const uint16_t indices[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  put(indices, sizeof indices);
  // The sizes are written by hand and must follow the buffer: 96 + 72 = 168 bytes, with the
  // indices starting at 96. In glTF, component type 5126 is a float and 5123 an unsigned 16-bit
  // integer. The raw string is interrupted once to insert the encoded buffer.
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0, 0, 1, 1]}}],
    "buffers": [{"byteLength": 168, "uri": "data:application/octet-stream;base64,)" +
         Base64(buffer) + R"("}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 96}, {"buffer": 0, "byteOffset": 96, "byteLength": 72}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3", "min": [0, 0, 0], "max": [3, 3, 3]},
                  {"bufferView": 1, "componentType": 5123, "count": 36, "type": "SCALAR"}]})";
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder holding
// only the cube and its material.
class CrumbleVoxelizeToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ToolPath())) GTEST_SKIP() << "crumble-voxelize is not built";
    folder.Write("cube.obj", CubeObj);
    folder.Write("cube.mtl", "newmtl red\nKd 1 0 0\n");
  }
  std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }
  testing::TempFolder folder;
};

TEST_F(CrumbleVoxelizeToolTest, CubeBecomesAShellOrASolidModel) {
  Result r = RunTool(Path("cube.obj") + " " + Path("shell.vox") + " --size 4");
  ASSERT_EQ(r.status, 0) << r.output;
  // At size 4 the cube fills 4 × 4 × 4 = 64 cells, and the shell leaves out the inner 2 × 2 × 2,
  // so 64 - 8 = 56 remain. Without --solid the total and the surface count are equal.
  EXPECT_EQ(r.output, "wrote " + Path("shell.vox") + ": 56 voxels (56 on the surface), 4 × 4 × 4 cells, 1 colour\n");
  VoxScene shell = ReadVoxFile(Path("shell.vox"));
  EXPECT_EQ(shell.Size, Vec3i(4, 4, 4));
  EXPECT_EQ(shell.Voxels.size(), 56u);
  EXPECT_FALSE(shell.Voxels.contains(Vec3i(1, 1, 1)));
  EXPECT_EQ(shell.Palette[shell.Voxels.at(Vec3i(0, 0, 0))], Rgba(1, 0, 0, 1));

  r = RunTool(Path("cube.obj") + " " + Path("solid.vox") + " --size 4 --solid");
  ASSERT_EQ(r.status, 0) << r.output;
  VoxScene solid = ReadVoxFile(Path("solid.vox"));
  EXPECT_EQ(solid.Voxels.size(), 64u);
  // This cell is inside the cube and no face passes through it, so its red shows that filled
  // voxels also receive a colour.
  EXPECT_EQ(solid.Palette[solid.Voxels.at(Vec3i(1, 2, 1))], Rgba(1, 0, 0, 1));
}

TEST_F(CrumbleVoxelizeToolTest, TextureColoursTheSurfaceTheRightWayUp) {
  // Four different colours, one for each corner, make any flip or rotation visible. Row 0 is the
  // top of the picture.
  host::Image picture(2, 2);
  picture.At(0, 0) = {255, 0, 0, 255};  // top left
  picture.At(1, 0) = {0, 255, 0, 255};  // top right
  picture.At(0, 1) = {0, 0, 255, 255};  // bottom left
  picture.At(1, 1) = {255, 255, 255, 255};
  host::WritePng(folder.Path() / "textures" / "picture.png", picture);
  // The grey Kd matches no pixel of the picture, so a voxel coloured by the material and not by
  // the texture would fail the checks.
  folder.Write("quad.mtl", "newmtl picture\nKd 0.2 0.2 0.2\nmap_Kd textures/picture.png\n");
  folder.Write("quad.obj", QuadObj("quad.mtl"));
  Result r = RunTool(Path("quad.obj") + " " + Path("quad.vox") + " --size 4");
  ASSERT_EQ(r.status, 0) << r.output;
  VoxScene quad = ReadVoxFile(Path("quad.vox"));
  // The quad has no depth but still takes one layer of cells.
  ASSERT_EQ(quad.Size, Vec3i(4, 4, 1));
  // Sixteen voxels in 4 × 4 × 1 cells means that none is missing, so the `at` lookups below cannot
  // throw.
  ASSERT_EQ(quad.Voxels.size(), 16u);
  // Seen from the front the picture is upright and not mirrored.
  EXPECT_EQ(quad.Palette[quad.Voxels.at(Vec3i(0, 3, 0))], Rgba(1, 0, 0, 1));
  // Voxel y grows upwards while picture rows grow downwards, so y = 3 is compared with row 0. Each
  // pixel spans 2 × 2 cells.
  EXPECT_EQ(quad.Palette[quad.Voxels.at(Vec3i(3, 3, 0))], Rgba(0, 1, 0, 1));
  EXPECT_EQ(quad.Palette[quad.Voxels.at(Vec3i(0, 0, 0))], Rgba(0, 0, 1, 1));
  EXPECT_EQ(quad.Palette[quad.Voxels.at(Vec3i(3, 0, 0))], Rgba(1, 1, 1, 1));
}

TEST_F(CrumbleVoxelizeToolTest, GltfBecomesADescriptorThatLoadsBack) {
  folder.Write("cube.gltf", CubeGltf());
  fs::create_directories(folder.Path() / "content" / "voxels");
  std::string out = Path("content/voxels/cube.json");
  // The .json ending asks for a descriptor where the other tests ask for a .vox model. Size 5 sets
  // the number of cells and not the scale: the cube of edge 3 becomes 5³ = 125 voxels.
  Result r = RunTool(Path("cube.gltf") + " " + out + " --size 5 --solid --durability 12");
  ASSERT_EQ(r.status, 0) << r.output;
  host::Engine engine(host::EngineOptions{folder.Path() / "content", {}});
  auto asset = engine.Assets().Load<VoxelMeshAsset>("voxels/cube.json");
  EXPECT_EQ(asset->Durability, 12);
  // Here the target keeps the extension of the source file.
  EXPECT_EQ(asset->Target, "cube.gltf");
  ASSERT_EQ(asset->GetVoxelData().size(), 125u);
  for (const auto& [v, data] : asset->GetVoxelData()) {
    EXPECT_EQ(data.Color, Rgba(0, 0, 1, 1));
    EXPECT_EQ(data.SideDurability, 1.0f);
  }
  // Iteration starts at the lowest corner, so the model has been placed with its minimum at the
  // origin.
  EXPECT_EQ(asset->GetVoxelData().begin()->first, Vec3i(0, 0, 0)) << "bottom up";
}

TEST_F(CrumbleVoxelizeToolTest, BadInputIsOneErrorLineNamingTheFile) {
  // Bytes that are neither text nor a known header. The space after \x03 also ends that escape,
  // which would otherwise take in any hex digits that followed.
  folder.Write("garbage.xyz", "\x01\x02\x03 not a model at all \xff\xfe");
  // Vertices and a line but no face, so there is no surface to turn into voxels.
  folder.Write("points.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\n");
  folder.Write("lost.mtl", "newmtl picture\nmap_Kd missing.png\n");
  folder.Write("lost.obj", QuadObj("lost.mtl"));
  folder.Write("broken.mtl", "newmtl picture\nmap_Kd broken.png\n");
  folder.Write("broken.png", "this is not a picture");
  folder.Write("broken.obj", QuadObj("broken.mtl"));
  // `named` is a piece of text the error line must contain, mostly the file at fault. Status 1 is
  // the default because only a malformed option value ends with 2.
  struct Case {
    std::string arguments;
    std::string named;
    int status = 1;
  };
  const std::string out = Path("out.vox");
  // A size of 0 or 257 is a number outside the accepted range and exits with 1, while "many" is
  // not a number and exits with 2. A solid cube of size 170 would need 170³ = 4,913,000 voxels.
  const Case cases[] = {
      {Path("missing.obj") + " " + out, "missing.obj"},
      {Path("garbage.xyz") + " " + out, "garbage.xyz"},
      {Path("points.obj") + " " + out, "points.obj"},
      {Path("cube.obj") + " " + out + " --size 0", "cube.obj"},
      {Path("cube.obj") + " " + out + " --size 257", "cube.obj"},
      {Path("cube.obj") + " " + out + " --size many", "size", 2},
      {Path("cube.obj") + " " + out + " --size 170 --solid", "more than a voxel model may hold"},
      {Path("lost.obj") + " " + out, "missing.png"},
      {Path("broken.obj") + " " + out, "broken.png"},
      {Path("cube.obj") + " " + Path("out.txt"), "out.txt"},
      {Path("cube.obj") + " " + Path("no/such/folder/out.vox"), "out.vox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Result r = RunTool(c.arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Lines(), 1u) << r.output;
    EXPECT_EQ(r.output.rfind("crumble-voxelize: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
    // All the cases share this folder, so an output left behind by one of them would also fail
    // those after it.
    EXPECT_FALSE(fs::exists(out));
  }
  // A texture that does not load names the model too.
  Result r = RunTool(Path("lost.obj") + " " + out);
  EXPECT_NE(r.output.find("lost.obj"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace crumble
