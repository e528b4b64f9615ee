// A cube of voxels seen along each axis shows the side that faces the camera, lit and not culled;
// faces seen from inside are culled.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render_test_support.h"

namespace crumble::host::render_test {
namespace {

// One colour per side so that a picture says which side it shows: up, down, +x, -x, +z, -z.
const std::array<Rgba, 6> SideColors = {{{1.0f, 0.1f, 0.1f, 1},
                                         {0.1f, 1.0f, 0.1f, 1},
                                         {0.1f, 0.1f, 1.0f, 1},
                                         {1.0f, 1.0f, 0.1f, 1},
                                         {0.1f, 1.0f, 1.0f, 1},
                                         {1.0f, 0.1f, 1.0f, 1}}};

// Which channels are strong, as a pattern: the hue survives light and shade.
int HuePattern(Rgba8 p) {
  int top = std::max({int(p.r), int(p.g), int(p.b)});
  if (top < 20) return -1;
  return (p.r > top * 0.6 ? 4 : 0) | (p.g > top * 0.6 ? 2 : 0) | (p.b > top * 0.6 ? 1 : 0);
}
int HuePattern(Rgba c) { return HuePattern(Rgba8{uint8_t(c.r * 255), uint8_t(c.g * 255), uint8_t(c.b * 255), 255}); }

struct Scene {
  Offscreen gl;
  VoxelBlock block{4, 0.5f, Rgba(1.0f), IndexFormat::UInt16, [](Vec3i, int side) { return SideColors[size_t(side)]; }};
  // The block spans -0.25..1.75 on each axis: centre it at (0, 3, 0).
  Vec3 centre{0.0f, 3.0f, 0.0f};
  Mat4 placement = glm::translate(Mat4(1.0f), centre - Vec3(0.75f));

  Scene() { gl.renderer.Settings().ground.enabled = false; }

  Image ViewFrom(Vec3 direction, const Mat4& extra = Mat4(1.0f)) {
    CameraView camera = CameraView::LookAt(centre + direction * 6.0f, centre, 40.0f, 1.0f, 0.1f, 100.0f);
    DrawItem item =
        VoxelItem(block.mesh, glm::translate(Mat4(1.0f), centre) * extra * glm::translate(Mat4(1.0f), -Vec3(0.75f)));
    gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    return gl.renderer.ReadPixels();
  }
};

TEST(RenderVoxelFaces, EachAxisShowsTheSideFacingTheCameraLit) {
  Scene scene;
  const char* names[6] = {"up", "down", "plus_x", "minus_x", "plus_z", "minus_z"};
  std::array<double, 6> brightness{};
  for (int side = 0; side < 6; ++side) {
    SCOPED_TRACE(names[side]);
    Image picture = scene.ViewFrom(SideNormals[size_t(side)].ToVec3());
    KeepPicture(picture, std::string("faces_") + names[side]);
    int expected = HuePattern(SideColors[size_t(side)]);
    // The middle of the picture lies well inside the block's silhouette.
    double share = Share(picture, 100, 100, 156, 156, [&](Rgba8 p) { return HuePattern(p) == expected; });
    EXPECT_GT(share, 0.95);
    brightness[size_t(side)] = MeanBrightness(picture, 100, 100, 156, 156);
    EXPECT_GT(brightness[size_t(side)], 0.08) << "the side is drawn black";
    // Outside the silhouette there is only sky.
    EXPECT_TRUE(Near(picture.At(3, 3), scene.gl.renderer.Settings().skyColor, 2));
  }
  // The light comes from above: the top is brighter than the bottom, which only ambient light reaches.
  EXPECT_GT(brightness[0], brightness[1] * 1.3);
}

TEST(RenderVoxelFaces, SidesSeenFromInsideAreCulled) {
  Offscreen gl;
  gl.renderer.Settings().ground.enabled = false;
  VoxelBlock room(1, 10.0f, Rgba(1.0f, 0.2f, 0.2f, 1.0f));
  DrawItem item = VoxelItem(room.mesh);
  for (Vec3 look : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)}) {
    CameraView camera = CameraView::LookAt(Vec3(0.0f), look, 60.0f, 1.0f, 0.1f, 100.0f);
    gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    Image picture = gl.renderer.ReadPixels();
    EXPECT_GT(Share(picture, 0, 0, picture.width, picture.height,
                    [&](Rgba8 p) { return Near(p, gl.renderer.Settings().skyColor, 2); }),
              0.999)
        << "looking along " << look.x << "," << look.y << "," << look.z;
  }
}

TEST(RenderVoxelFaces, MirroredPlacementStillShowsOuterSides) {
  Scene scene;
  // Mirrored in x, the block's -x side (yellow) faces +x.
  Image picture = scene.ViewFrom(Vec3(1, 0, 0), glm::scale(Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)));
  int expected = HuePattern(SideColors[3]);
  EXPECT_GT(Share(picture, 100, 100, 156, 156, [&](Rgba8 p) { return HuePattern(p) == expected; }), 0.95);
}

TEST(RenderVoxelFaces, AFlattenedPlacementIsStillLitFromAbove) {
  Scene scene;
  // Squashed flat, the placement has no inverse; the top must still be lit like a top.
  Image flat = scene.ViewFrom(Vec3(0, 1, 0), glm::scale(Mat4(1.0f), Vec3(1.0f, 0.0f, 1.0f)));
  Image full = scene.ViewFrom(Vec3(0, 1, 0));
  int expected = HuePattern(SideColors[0]);
  EXPECT_GT(Share(flat, 110, 110, 146, 146, [&](Rgba8 p) { return HuePattern(p) == expected; }), 0.95);
  EXPECT_NEAR(MeanBrightness(flat, 110, 110, 146, 146), MeanBrightness(full, 110, 110, 146, 146), 0.05);
}

}  // namespace
}  // namespace crumble::host::render_test
