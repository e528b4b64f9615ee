#include "host/ui/ui_draw.h"

#include <gtest/gtest.h>
#include <imgui.h>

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

  /// The vertices the UI adds in one frame.
  ImDrawList& Build() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(540, 960);
    io.DeltaTime = 1.0f / 60.0f;
    if (fonts.NeedsRebuild()) fonts.Rebuild(*io.Fonts);
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    BuildUiDrawList(UiSystem::Of(engine), list, fonts, 960.0f, nullptr);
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

}  // namespace
}  // namespace crumble::host::ui
