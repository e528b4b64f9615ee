// The renderer's CPU side, no GL: view planes, the shadow box, primitive meshes, the voxel texture
// and PNG pictures.
#include <gtest/gtest.h>

// The PNG reader for checking written pictures; this is its one implementation in the suite.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "host/mesh_copy.h"
#include "host/render/camera_view.h"
#include "host/render/image.h"
#include "host/render/primitive_meshes.h"
#include "host/render/shadow_fit.h"
#include "host/render/voxel_texture.h"

namespace crumble::host {
namespace {

TEST(RenderViewPlanes, BoxTestKeepsWhatTheCameraSees) {
  CameraView camera = CameraView::LookAt(Vec3(0.0f), Vec3(0, 0, 1), 60.0f, 1.0f, 0.5f, 50.0f);
  auto planes = ViewPlanesOf(camera.WorldToClip());
  struct Case {
    const char* what;
    Aabb box;
    bool seen;
  };
  const Case cases[] = {
      {"ahead", {{0, 0, 10}, {1, 1, 1}}, true},
      {"behind", {{0, 0, -10}, {1, 1, 1}}, false},
      {"across the near plane", {{0, 0, 0}, {1, 1, 1}}, true},
      {"beyond the far plane", {{0, 0, 60}, {1, 1, 1}}, false},
      {"straddling the far plane", {{0, 0, 50}, {1, 1, 1}}, true},
      {"far to the right", {{30, 0, 10}, {1, 1, 1}}, false},
      {"touching the left edge", {{-6.5f, 0, 10}, {1, 1, 1}}, true},
      {"above", {{0, 30, 10}, {1, 1, 1}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxTouchesPlanes(planes, c.box), c.seen) << c.what;
}

TEST(RenderShadowFit, CoversTheCastersInViewAndSkipsAnEmptyView) {
  CameraView camera = CameraView::LookAt(Vec3(0, 5, -10), Vec3(0), 50.0f, 1.0f, 0.1f, 200.0f);
  Vec3 light(0.3f, -1.0f, 0.2f);
  std::vector<Aabb> casters = {{{0, 1, 0}, {1, 1, 1}}, {{3, 0.5f, 2}, {0.5f, 0.5f, 0.5f}}};
  ShadowProjection fit = FitShadowProjection(camera, light, casters, 40.0f, 1024);
  ASSERT_TRUE(fit.valid);
  for (const Aabb& box : casters) {
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
      Vec4 p = fit.worldToShadowMap * Vec4(box.center + sign * box.extents, 1.0f);
      EXPECT_GE(p.x, 0.0f);
      EXPECT_LE(p.x, 1.0f);
      EXPECT_GE(p.y, 0.0f);
      EXPECT_LE(p.y, 1.0f);
      EXPECT_GT(p.z, 0.0f);
      EXPECT_LT(p.z, 1.0f);
    }
  }
  // The ground under the casters, where their shadows fall, is inside the depth range too.
  Vec4 ground = fit.worldToShadowMap * Vec4(0.3f, 0.0f, 0.2f, 1.0f);
  EXPECT_LT(ground.z, 1.0f);
  // Tight: the box spans the casters, not the whole 40-unit view.
  EXPECT_LT(fit.texelWorldSize, 8.0f / 1024.0f);

  std::vector<Aabb> behind = {{{0, 1, -40}, {1, 1, 1}}};
  EXPECT_FALSE(FitShadowProjection(camera, light, behind, 40.0f, 1024).valid);
  EXPECT_FALSE(FitShadowProjection(camera, light, {}, 40.0f, 1024).valid);
  EXPECT_FALSE(FitShadowProjection(camera, Vec3(0.0f), casters, 40.0f, 1024).valid);
}

// Every triangle of a primitive runs clockwise seen from outside: its (b - a) x (c - a) points
// along the vertices' normal, which points away from the centre.
void ExpectWoundClockwiseFromOutside(Mesh& mesh, bool closed) {
  ASSERT_EQ(mesh.VertexStride(), 52);
  MeshCopy drawn;
  ASSERT_TRUE(drawn.Synchronise(mesh));
  auto vertex = [&](uint32_t i) {
    StandardVertex v;
    std::memcpy(&v, drawn.VertexBytes().data() + size_t(i) * sizeof(StandardVertex), sizeof v);
    return v;
  };
  ASSERT_GT(mesh.IndexCount(), 0);
  for (int t = 0; t + 2 < mesh.IndexCount(); t += 3) {
    StandardVertex a = vertex(mesh.Index(t)), b = vertex(mesh.Index(t + 1)), c = vertex(mesh.Index(t + 2));
    Vec3 face = glm::cross(Vec3(b.position - a.position), Vec3(c.position - a.position));
    EXPECT_GT(glm::dot(face, a.normal), 0.0f) << "triangle " << t / 3;
    if (closed) {
      EXPECT_GT(glm::dot(Vec3(a.position + b.position + c.position), a.normal), 0.0f);
    }
    EXPECT_EQ(a.position.w, 1.0f);
    // Texture coordinates stay on the voxel face of the texture's first cell.
    for (const StandardVertex& v : {a, b, c}) {
      EXPECT_GE(v.uv.x, 1.0f / 64.0f - 1e-6f);
      EXPECT_LE(v.uv.x, 3.0f / 64.0f + 1e-6f);
      EXPECT_GE(v.uv.y, 1.0f / 64.0f - 1e-6f);
      EXPECT_LE(v.uv.y, 3.0f / 64.0f + 1e-6f);
    }
  }
  EXPECT_EQ(mesh.SubMeshes().size(), 1u);
  EXPECT_EQ(mesh.UploadVersion(), 1u);
}

TEST(RenderPrimitives, AreWoundClockwiseFromOutsideWithTheirBounds) {
  auto cube = CreateCubeMesh(2.0f);
  ExpectWoundClockwiseFromOutside(*cube, true);
  EXPECT_EQ(cube->VertexCount(), 24);
  EXPECT_EQ(cube->Bounds().extents, Vec3(1.0f));
  auto plane = CreatePlaneMesh(10.0f, 3);
  ExpectWoundClockwiseFromOutside(*plane, false);
  EXPECT_EQ(plane->IndexCount(), 3 * 3 * 6);
  EXPECT_EQ(plane->Bounds().extents, Vec3(5.0f, 0.0f, 5.0f));
  auto quad = CreateQuadMesh();
  ExpectWoundClockwiseFromOutside(*quad, false);
  EXPECT_THROW(CreatePlaneMesh(1.0f, 0), std::invalid_argument);
}

TEST(RenderVoxelTexture, CellZeroBevelsTheFaceAndTheRestIsWhite) {
  VoxelTextureLook look;
  Image texture = GenerateVoxelTexture(look);
  const int cell = look.cellPixels;
  ASSERT_EQ(texture.width, cell * VoxelTextureCells);
  ASSERT_EQ(texture.height, cell * VoxelTextureCells);
  // A voxel face spans the middle half of cell (0, 0): texture coordinates 1/64 to 3/64.
  Rgba8 centre = texture.At(cell / 2, cell / 2);
  Rgba8 border = texture.At(cell / 4, cell / 2);
  Rgba8 corner = texture.At(cell / 4, cell / 4);
  EXPECT_EQ(centre.r, 255);
  EXPECT_LT(border.r, 200);
  EXPECT_LE(corner.r, border.r);
  // The margin around the face keeps the border shade, so filtering never brightens the rim.
  EXPECT_LE(texture.At(0, 0).r, border.r);
  // Symmetric, so that the quarter turns of the sides' texture coordinates all look alike.
  for (int i = 0; i < cell; ++i)
    for (int j = 0; j < cell; ++j) {
      EXPECT_EQ(texture.At(i, j), texture.At(cell - 1 - i, j));
      EXPECT_EQ(texture.At(i, j), texture.At(j, i));
    }
  EXPECT_EQ(texture.At(cell + 3, 5), (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(texture.At(texture.width - 1, texture.height - 1), (Rgba8{255, 255, 255, 255}));
  EXPECT_FLOAT_EQ(VoxelFaceBrightness(0.5f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(VoxelFaceBrightness(0.0f, 0.5f), look.borderBrightness);
}

TEST(RenderPicture, PngKeepsEveryPixelAndAFailureNamesThePath) {
  Image picture(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) picture.At(x, y) = Rgba8{uint8_t(x * 30), uint8_t(y * 50), uint8_t(x + y), 255};
  auto folder = std::filesystem::temp_directory_path() / ("crumble_png_test_" + std::to_string(::getpid()));
  auto path = folder / "nested" / "picture.png";
  WritePng(path, picture);
  int w = 0, h = 0, channels = 0;
  unsigned char* read = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(w, 7);
  ASSERT_EQ(h, 5);
  EXPECT_EQ(std::memcmp(read, picture.pixels.data(), picture.pixels.size() * 4), 0);
  stbi_image_free(read);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));

  // A folder standing where the file should go.
  std::filesystem::create_directories(folder / "taken.png");
  try {
    WritePng(folder / "taken.png", picture);
    FAIL() << "writing over a folder succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("taken.png"), std::string::npos) << e.what();
  }
  EXPECT_THROW(WritePng(folder / "empty.png", Image()), std::runtime_error);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace crumble::host
