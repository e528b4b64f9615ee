#include "host/ui/ui_draw.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "host/ui/button.h"
#include "host/ui/device_screen.h"
#include "host/ui/image.h"
#include "host/ui/text_label.h"
#include "host/ui/ui_fonts.h"
#include "host/ui/ui_group.h"
#include "ui_fixture.h"

namespace crumble::host::ui {
namespace {

// The draw list is built on the CPU: an ImGui context with the UI fonts, no GL.
class UiDrawTest : public testing::UiFixture {
 protected:
  UiDrawTest() {
    context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini in the test's folder
    trueType = fonts.Setup(*ImGui::GetIO().Fonts);
  }
  ~UiDrawTest() override { ImGui::DestroyContext(context); }

  /// The vertices the UI adds in one frame, for a window of `display` points whose framebuffer
  /// has `framebufferScale` pixels per point (as ImGui's window backend reports it).
  ImDrawList& Build(ImVec2 display = ImVec2(540, 960), float framebufferScale = 1.0f) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DisplayFramebufferScale = ImVec2(framebufferScale, framebufferScale);
    io.DeltaTime = 1.0f / 60.0f;
    if (fonts.NeedsRebuild()) fonts.Rebuild(*io.Fonts);
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    BuildUiDrawList(UiSystem::Of(engine), list, fonts, float(engine.ScreenHeight()), nullptr);
    ImGui::EndFrame();
    return list;
  }

  ImGuiContext* context = nullptr;
  UiFonts fonts;
  bool trueType = false;
};

TEST_F(UiDrawTest, ImagesAndLabelsBecomeVerticesWhereTheirRectanglesAre) {
  ASSERT_TRUE(trueType) << "fonts-dejavu-core is installed by the build scripts";
  RectTransform* panel = Box("Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
  panel->GameObject().AddComponent<Image>()->Color = Rgba(0.2f, 0.4f, 0.8f, 1.0f);
  RectTransform* text = Box("Text", {0.5f, 0.5f}, {0, 0}, {400, 200}, &panel->GameObject());
  auto* label = text->GameObject().AddComponent<TextLabel>();
  label->SetText("PLAY");
  label->Alignment = TextAlignment::MiddleLeft;
  ImDrawList& list = Build();
  // A filled rectangle is 4 vertices; each glyph 4 more.
  ASSERT_GE(list.VtxBuffer.Size, 4 + 4 * 4);
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 4; i < list.VtxBuffer.Size; ++i) {
    minX = std::min(minX, list.VtxBuffer[i].pos.x);
    maxX = std::max(maxX, list.VtxBuffer[i].pos.x);
  }
  EXPECT_NEAR(minX, 170.0f, 4.0f) << "left-aligned text starts at the rectangle's left edge";
  EXPECT_LT(maxX, 300.0f);
  EXPECT_NEAR(list.VtxBuffer[0].pos.y, 430.0f, 0.5f) << "the top edge, counted from the top of the screen";
}

TEST_F(UiDrawTest, TransparentGroupsInactiveObjectsAndEmptyTextDrawNothing) {
  RectTransform* panel = Box("Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
  panel->GameObject().AddComponent<Image>();
  auto* group = panel->GameObject().AddComponent<UiGroup>();
  group->Alpha = 0.0f;
  EXPECT_EQ(Build().VtxBuffer.Size, 0);
  group->Alpha = 1.0f;
  panel->GameObject().SetActive(false);
  EXPECT_EQ(Build().VtxBuffer.Size, 0);
  panel->GameObject().SetActive(true);
  panel->GameObject().GetComponent<Image>()->SetEnabled(false);
  panel->GameObject().AddComponent<TextLabel>();
  EXPECT_EQ(Build().VtxBuffer.Size, 0);
}

TEST_F(UiDrawTest, LargeTextAsksForALargerBakedSize) {
  RectTransform* title = Box("Title", {0.5f, 0.5f}, {0, 0}, {1000, 400});
  auto* label = title->GameObject().AddComponent<TextLabel>();
  label->SetText("CRUMBLE");
  label->FontSize = 380.0f;  // 190 pixels
  Build();
  EXPECT_TRUE(fonts.NeedsRebuild());
  Build();
  EXPECT_FALSE(fonts.NeedsRebuild());
  EXPECT_FLOAT_EQ(fonts.Get(190.0f, true)->FontSize, 192.0f);
}

// A HiDPI window: SDL reports a window of W x H points whose drawable is `scale` times larger. The
// engine's screen, the canvas, the safe area and the pointer are all in drawable pixels; ImGui draws
// in points and its backend scales them to pixels. The button must be drawn on the pixels where a
// press hits it.
TEST_F(UiDrawTest, OnAHiDpiWindowTheUiIsDrawnOnThePixelsWhereItIsHit) {
  ASSERT_TRUE(trueType);
  engine.SetScreenSize(1080, 1920);
  RectTransform* play = Box("Play", {0.5f, 0.28f}, {0, 0}, {600, 200});
  play->GameObject().AddComponent<Image>();
  auto* button = play->GameObject().AddComponent<Button>();
  RectTransform* word = Box("Label", {0.5f, 0.5f}, {0, 0}, {600, 200}, &play->GameObject());
  word->GameObject().AddComponent<TextLabel>()->SetText("PLAY");
  Frames(1);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f) << "the canvas scales to the drawable, not to the window";
  EXPECT_EQ(DeviceScreen::SafeArea(engine), (Rect{Vec2(0.0f), Vec2(1080.0f, 1920.0f)}));

  Vec2 corners[4];
  play->GetScreenCorners(corners);
  Vec2 lo = glm::min(corners[0], corners[2]), hi = glm::max(corners[0], corners[2]);
  ASSERT_NEAR(lo.x, 240.0f, 0.01f);
  ASSERT_NEAR(hi.y, 637.6f, 0.01f);
  UiSystem& ui = UiSystem::Of(engine);
  EXPECT_EQ(ui.HitTest((lo + hi) * 0.5f).button, button) << "a press at the button's pixels hits it";

  for (float scale : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    ImDrawList& list = Build(ImVec2(1080.0f / scale, 1920.0f / scale), scale);
    ASSERT_GE(list.VtxBuffer.Size, 4 + 4 * 4);
    // The button's rectangle (its first 4 vertices) once the backend scales points to pixels.
    ImVec2 min(1e9f, 1e9f), max(-1e9f, -1e9f);
    for (int i = 0; i < 4; ++i) {
      min = ImVec2(std::min(min.x, list.VtxBuffer[i].pos.x), std::min(min.y, list.VtxBuffer[i].pos.y));
      max = ImVec2(std::max(max.x, list.VtxBuffer[i].pos.x), std::max(max.y, list.VtxBuffer[i].pos.y));
    }
    EXPECT_NEAR(min.x * scale, lo.x, 0.5f);
    EXPECT_NEAR(max.x * scale, hi.x, 0.5f);
    EXPECT_NEAR(min.y * scale, 1920.0f - hi.y, 0.5f) << "top edge, from the top of the drawable";
    EXPECT_NEAR(max.y * scale, 1920.0f - lo.y, 0.5f);
    // The word sits inside the button and keeps its size in pixels.
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    for (int i = 4; i < list.VtxBuffer.Size; ++i) {
      const ImVec2& p = list.VtxBuffer[i].pos;
      top = std::min(top, p.y * scale);
      bottom = std::max(bottom, p.y * scale);
      left = std::min(left, p.x * scale);
      right = std::max(right, p.x * scale);
    }
    EXPECT_GT(left, lo.x);
    EXPECT_LT(right, hi.x);
    EXPECT_GT(top, 1920.0f - hi.y);
    EXPECT_LT(bottom, 1920.0f - lo.y);
    EXPECT_GT(bottom - top, 25.0f) << "48-unit text is about 35 pixels tall at any scale";
    EXPECT_LT(bottom - top, 50.0f);
  }
}

}  // namespace
}  // namespace crumble::host::ui
