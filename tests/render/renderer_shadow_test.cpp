// The directional light's shadow falls on the ground where the light says, and fog fades distant
// things into the sky.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render_test_support.h"

namespace crumble::host::render_test {
namespace {

double PatchBrightness(const Image& picture, std::pair<int, int> at) {
  return MeanBrightness(picture, at.first - 3, at.second - 3, at.first + 4, at.second + 4);
}

bool GroundHue(Rgba8 p) { return p.g > p.r && p.g > p.b; }

TEST(RenderShadow, FallsOnTheGroundAlongTheLight) {
  Offscreen gl;
  RenderSettings& settings = gl.renderer.Settings();
  settings.lightDirection = Vec3(0.5f, -1.0f, 0.0f);
  // A 1 x 1 x 1 block floating with its centre at (0, 1.5, 0): its shadow is centred at
  // (0.75, 0, 0), while the ground at (-0.75, 0, 0) is in full light.
  VoxelBlock block(2, 0.5f, Rgba(0.8f, 0.8f, 0.8f, 1.0f));
  DrawItem item = VoxelItem(block.mesh, glm::translate(Mat4(1.0f), Vec3(-0.25f, 1.25f, -0.25f)));
  CameraView camera = CameraView::LookAt(Vec3(0.0f, 4.0f, -6.0f), Vec3(0.0f, 0.5f, 0.0f), 45.0f, 1.0f, 0.1f, 100.0f);
  auto shadowed = PixelOf(camera, Vec3(0.75f, 0.0f, 0.0f), PictureSize, PictureSize);
  auto lit = PixelOf(camera, Vec3(-0.75f, 0.0f, 0.0f), PictureSize, PictureSize);
  ASSERT_TRUE(shadowed && lit);

  gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  EXPECT_TRUE(gl.renderer.LastShadowProjection().valid);
  Image withShadow = gl.renderer.ReadPixels();
  KeepPicture(withShadow, "shadow_on");
  // Both spots show the ground, not the block.
  ASSERT_TRUE(GroundHue(withShadow.At(shadowed->first, shadowed->second)));
  ASSERT_TRUE(GroundHue(withShadow.At(lit->first, lit->second)));
  EXPECT_LT(PatchBrightness(withShadow, *shadowed), 0.75 * PatchBrightness(withShadow, *lit));

  settings.shadows.enabled = false;
  gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  EXPECT_FALSE(gl.renderer.LastShadowProjection().valid);
  Image withoutShadow = gl.renderer.ReadPixels();
  KeepPicture(withoutShadow, "shadow_off");
  EXPECT_NEAR(PatchBrightness(withoutShadow, *shadowed), PatchBrightness(withoutShadow, *lit), 0.03);
}

TEST(RenderShadow, LitSurfacesDoNotShadowThemselves) {
  // A wide slab lit from straight above: its top must be evenly lit, free of self-shadowing stripes.
  Offscreen gl;
  gl.renderer.Settings().lightDirection = Vec3(0.05f, -1.0f, 0.08f);
  // Grey enough that no pixel saturates, which would hide darker stripes.
  VoxelBlock slab(8, 1.0f, Rgba(0.45f, 0.45f, 0.45f, 1.0f));
  DrawItem item = VoxelItem(slab.mesh, glm::translate(Mat4(1.0f), Vec3(-3.5f, 0.5f, -3.5f)));
  item.voxelTexture = false;
  CameraView camera = CameraView::LookAt(Vec3(0.0f, 20.0f, -0.5f), Vec3(0.0f, 8.0f, 0.0f), 30.0f, 1.0f, 0.1f, 100.0f);
  gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  Image picture = gl.renderer.ReadPixels();
  KeepPicture(picture, "shadow_self");
  double mean = MeanBrightness(picture, 96, 96, 160, 160);
  EXPECT_GT(mean, 0.45) << "the top is not in full light";
  EXPECT_GT(Share(picture, 96, 96, 160, 160, [&](Rgba8 p) { return std::abs(Brightness(p) - mean) < 0.02; }), 0.99);
}

TEST(RenderFog, FadesDistantThingsIntoTheSky) {
  Offscreen gl;
  RenderSettings& settings = gl.renderer.Settings();
  settings.ground.enabled = false;
  settings.fog = {true, 10.0f, 50.0f};
  VoxelBlock block(1, 8.0f, Rgba(1.0f, 0.1f, 0.1f, 1.0f));
  DrawItem item = VoxelItem(block.mesh, glm::translate(Mat4(1.0f), Vec3(0.0f, 0.0f, 80.0f)));
  CameraView camera = CameraView::LookAt(Vec3(0.0f), Vec3(0.0f, 0.0f, 1.0f), 40.0f, 1.0f, 0.1f, 200.0f);
  auto skyShare = [&] {
    gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    Image picture = gl.renderer.ReadPixels();
    return Share(picture, 118, 118, 138, 138, [&](Rgba8 p) { return Near(p, settings.skyColor, 2); });
  };
  EXPECT_GT(skyShare(), 0.99);
  settings.fog.enabled = false;
  EXPECT_LT(skyShare(), 0.01);
}

}  // namespace
}  // namespace crumble::host::render_test
