// The device and the shaders: the same shaders run on an OpenGL ES 3.0 context, and a shader that
// does not compile is reported with its file and the driver's reason.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "host/render/graphics_error.h"
#include "host/render/shaders.h"
#include "render_test_support.h"

namespace crumble::host::render_test {
namespace {

TEST(RenderDevice, TheShadersDrawOnAnEsContextAsOnDesktop) {
  auto draw = [](GraphicsApi api) {
    Offscreen gl(api);
    VoxelBlock block(4, 0.5f, Rgba(1.0f, 0.1f, 0.1f, 1.0f));
    DrawItem item = VoxelItem(block.mesh);
    CameraView camera = CameraView::LookAt(Vec3(3.0f, 4.0f, -5.0f), Vec3(0.75f), 35.0f, 1.0f, 0.1f, 100.0f);
    gl.renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    return gl.renderer.ReadPixels();
  };
  Image desktop = draw(GraphicsApi::OpenGl33Core);
  Image es = draw(GraphicsApi::OpenGlEs30);
  KeepPicture(es, "device_es");
  auto red = [](Rgba8 p) { return p.r > 2 * p.g && p.r > 2 * p.b; };
  EXPECT_GT(Share(es, 0, 0, es.width, es.height, red), 0.05);
  // Precision may differ in the last bit; the picture may not.
  int differing = 0;
  for (size_t i = 0; i < es.pixels.size(); ++i) {
    const Rgba8 a = es.pixels[i], b = desktop.pixels[i];
    if (std::abs(a.r - b.r) > 3 || std::abs(a.g - b.g) > 3 || std::abs(a.b - b.b) > 3) ++differing;
  }
  EXPECT_LT(double(differing) / double(es.pixels.size()), 0.01);
}

TEST(RenderDevice, AShaderThatDoesNotCompileSaysWhichAndWhy) {
  Offscreen gl;
  try {
    ShaderProgram broken("broken", ShaderDialect::Glsl330Core, shaders::DepthVertex,
                         "void main() { undeclaredThing = 1.0; }\n");
    FAIL() << "a broken shader was accepted";
  } catch (const GraphicsError& e) {
    std::string message = e.what();
    EXPECT_NE(message.find("broken.frag"), std::string::npos) << message;
    EXPECT_NE(message.find("failed to compile"), std::string::npos) << message;
    EXPECT_NE(message.find("undeclaredThing"), std::string::npos) << message;
  }
}

TEST(RenderDevice, ThePictureHasTheRequestedSizeAfterAResize) {
  Offscreen gl;
  gl.renderer.SetSize(64, 48);
  gl.renderer.Render(CameraView::LookAt(Vec3(0, 2, -5), Vec3(0, 1, 0), 40.0f, 64.0f / 48.0f, 0.1f, 100.0f), {});
  Image picture = gl.renderer.ReadPixels();
  EXPECT_EQ(picture.width, 64);
  EXPECT_EQ(picture.height, 48);
  // Looking slightly down: ground in the bottom row, sky in the top row.
  EXPECT_TRUE(Near(picture.At(32, 0), gl.renderer.Settings().skyColor, 2));
  EXPECT_FALSE(Near(picture.At(32, 47), gl.renderer.Settings().skyColor, 10));
  EXPECT_THROW(gl.renderer.SetSize(0, 10), GraphicsError);
}

}  // namespace
}  // namespace crumble::host::render_test
