// The UI drawn over the 3D picture in an offscreen frame: images where their rectangles are, and
// text in the TrueType font.
#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/render/render_host.h"
#include "host/ui/canvas.h"
#include "host/ui/image.h"
#include "host/ui/text_label.h"
#include "render_test_support.h"

namespace crumble::host {
namespace {

TEST(UiPicture, ImagesAndTextAreDrawnOverTheSceneInPictures) {
  Engine engine;
  RenderOptions options;
  options.offscreen = true;
  options.width = 270;
  options.height = 480;
  RenderHost& host = AttachRenderer(engine, options);
  ASSERT_TRUE(host.HasGraphics());

  SceneObject* root = engine.CreateObject("Canvas");
  root->AddComponent<ui::Canvas>();  // 1080 x 1920 units on 270 x 480 pixels: 4 units a pixel
  SceneObject* box = engine.CreateObject("Box", root);
  auto* rect = box->AddComponent<ui::RectTransform>();
  rect->SizeDelta = Vec2(800.0f, 400.0f);  // 200 x 100 pixels at the centre
  auto* image = box->AddComponent<ui::Image>();
  image->Color = Rgba(0.8f, 0.1f, 0.1f, 1.0f);
  image->CornerRadius = 40.0f;
  SceneObject* text = engine.CreateObject("Text", box);
  text->AddComponent<ui::RectTransform>()->SizeDelta = Vec2(800.0f, 400.0f);
  auto* label = text->AddComponent<ui::TextLabel>();
  label->SetText("PLAY");
  label->Bold = true;
  label->FontSize = 200.0f;
  label->Color = Rgba(1.0f);

  // A title large enough to need a font size not baked yet: the atlas is rebuilt between frames.
  SceneObject* title = engine.CreateObject("Title", root);
  auto* titleRect = title->AddComponent<ui::RectTransform>();
  titleRect->AnchorMin = titleRect->AnchorMax = Vec2(0.5f, 0.85f);
  titleRect->SizeDelta = Vec2(1000.0f, 400.0f);
  auto* titleLabel = title->AddComponent<ui::TextLabel>();
  titleLabel->SetText("TOP");
  titleLabel->FontSize = 380.0f;

  for (int i = 0; i < 3; ++i) engine.RunFrame();
  Image picture = host.GetRenderer()->ReadPixels();
  render_test::KeepPicture(picture, "ui_picture");
  ASSERT_EQ(picture.width, 270);

  auto red = [](Rgba8 p) { return render_test::Near(p, Rgba(0.8f, 0.1f, 0.1f, 1.0f), 12); };
  auto white = [](Rgba8 p) { return render_test::Brightness(p) > 0.9f; };
  // The box's edge band (above and below the text) is all red; its rounded corners are not.
  EXPECT_GT(render_test::Share(picture, 50, 195, 220, 205, red), 0.95);
  EXPECT_LT(render_test::Share(picture, 35, 190, 39, 194, red), 0.5) << "a rounded corner";
  // The word: white strokes on red in the middle band, none outside the box.
  double strokes = render_test::Share(picture, 80, 215, 190, 265, white);
  EXPECT_GT(strokes, 0.08);
  EXPECT_LT(strokes, 0.7);
  EXPECT_EQ(render_test::Share(picture, 0, 300, 270, 480, white), 0.0);
  EXPECT_GT(render_test::Share(picture, 60, 30, 210, 115, white), 0.1) << "the title in the rebuilt atlas";
}

}  // namespace
}  // namespace crumble::host
