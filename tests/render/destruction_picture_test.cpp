// The destruction test scene as a designer looks at it: a picture a second after the blast shows
// the broken house and its pieces lying on the ground in front of it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/engine.h"
#include "host/input.h"
#include "host/render/render_host.h"
#include "host/render/render_options.h"
#include "scenario/game_run.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

Picture Load(const std::filesystem::path& path) {
  Picture picture;
  int channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &picture.width, &picture.height, &channels, 4);
  if (pixels) picture.rgba.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 4);
  stbi_image_free(pixels);
  return picture;
}

/// Runs the destruction test scene, pressing space (the blast) half a second after it shows when asked,
/// and takes the picture one second after that moment.
Picture TakePicture(const std::filesystem::path& path, bool blast) {
  testing::GameRun game;
  host::RenderOptions options;
  options.headless = true;
  options.width = 240;
  options.height = 320;
  options.screenshotPath = path;
  host::AttachRenderer(game.engine, options);
  game.PlayLevel("test_destruction");
  // The cover fade takes 0.55 s before the scene swap and 0.5 s after it; then half a second more.
  game.RunFrames(95);
  if (blast) game.engine.GetInput().PressKey("space");
  game.RunFrames(1);
  game.engine.GetInput().ReleaseKey("space");
  game.RunFrames(60);
  host::FinishRendering(game.engine);
  return Load(path);
}

bool Differs(const unsigned char* a, const unsigned char* b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > 40) return true;
  return false;
}

TEST(RenderDestructionScene, APictureASecondAfterTheBlastShowsThePiecesOnTheGround) {
  ::crumble::testing::TempFolder folder;
  Picture before = TakePicture(folder.Path() / "calm.png", false);
  Picture after = TakePicture(folder.Path() / "blast.png", true);
  ASSERT_FALSE(before.rgba.empty());
  ASSERT_EQ(before.rgba.size(), after.rgba.size());
  // Rows from the top; the ground in front of the house fills the lower third of the picture.
  int changed = 0, changedLow = 0;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x) {
      size_t i = (size_t(y) * size_t(after.width) + size_t(x)) * 4;
      if (!Differs(&before.rgba[i], &after.rgba[i])) continue;
      ++changed;
      if (y >= after.height * 2 / 3) ++changedLow;
    }
  int total = after.width * after.height;
  EXPECT_GT(changed, total / 50) << "the blast changed too little of the picture";
  EXPECT_GT(changedLow, total / 400) << "no pieces lie on the ground in front of the house";
}

}  // namespace
}  // namespace crumble
