/*
 * Drives the credits screen as a player would, with pointer presses at the centres of its buttons.
 * A credits file is written to a temporary folder, a small menu is built from JSON text, and the
 * tests then read the screen's text, page and button states. Text height and body height together
 * decide the lines per page, so resizing the body changes the paging. One further test builds a
 * screen without references and expects loading to fail.
 */
#include "hud/credits_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host/engine.h"
#include "host/input.h"
#include "host/object_template.h"
#include "host/scene_object.h"
#include "host/ui/button.h"
#include "host/ui/rect_transform.h"
#include "host/ui/text_label.h"
#include "host/ui/ui_group.h"
#include "hud/credits.h"
#include "hud/screen.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

// A menu button and a credits panel whose body holds 10 lines (400 units, 40-unit text), on the
// 540 x 960 test screen (half a pixel per canvas unit); the credits have 35 lines: 4 pages.
class CreditsScreenTest : public ::testing::Test {
 protected:
  // The order matters: the credits file must be on disk and the content root set before the
  // objects are built, since the screen loads its content by path.
  CreditsScreenTest() {
    std::string files;
    // 30 files plus title, work, author, licence and link make the 35 lines, so the pages hold 10,
    // 10, 10 and 5.
    for (int i = 0; i < 30; ++i) files += std::string(i ? ", " : "") + "\"model" + std::to_string(i) + ".vox\"";
    folder.Write("ui/credits.json", R"({"type": "Credits", "Heading": "THANKS", "Sections": [{"Title": "Models",
        "Work": "W", "Author": "A", "Licence": "L", "LicenceLink": "https://l/", "Files": [)" +
                                        files + "]}]}");
    host::EngineOptions options;
    options.contentRoot = folder.Path();
    engine = std::make_unique<host::Engine>(options);
    engine->CreateScene("menu");
    // at(0) is the first top-level object, "UI", which carries both the canvas and the credits
    // screen. FindChild searches start from it.
    root =
        host::BuildObjects(*engine, host::Json::parse(Ui()), "scenes/menu.json", engine->ActiveScene(), nullptr).at(0);
    credits = root->GetComponent<CreditsScreen>();
  }

  // JSON for a button anchored to the middle of its parent's bottom edge, with x and y in canvas
  // units from there. The name serves FindChild in the tests, and the id is what references such
  // as "#next" resolve to.
  static std::string Button(const std::string& id, int x, int y) {
    return R"({"name": ")" + id + R"(", "id": ")" + id + R"(", "components": [{"type": "RectTransform",
        "AnchorMin": [0.5, 0], "AnchorMax": [0.5, 0], "AnchoredPosition": [)" +
           std::to_string(x) + ", " + std::to_string(y) +
           R"(], "SizeDelta": [200, 100]}, {"type": "Image"}, {"type": "Button"}]})";
  }
  // The open button sits beside the panel and not in it, so it remains usable while the panel is
  // closed. The body's height of 400 over a font size of 40 gives the 10 lines per page.
  static std::string Ui() {
    return R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"},
        {"type": "CreditsScreen", "Content": "ui/credits.json", "screen": "#panel", "OpenButton": "#open",
         "BackButton": "#back", "PreviousButton": "#previous", "NextButton": "#next", "Heading": "#heading",
         "Body": "#body", "PageLabel": "#page"}],
      "children": [)" +
           Button("open", 0, 1000) + R"(,
        {"name": "Panel", "components": [{"type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1]},
           {"type": "UiGroup"}, {"type": "Screen", "id": "panel"}],
         "children": [
           {"name": "Heading", "components": [{"type": "RectTransform"}, {"type": "TextLabel", "id": "heading"}]},
           {"name": "Body", "components": [{"type": "RectTransform", "AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5],
              "SizeDelta": [1000, 400]}, {"type": "TextLabel", "id": "body", "FontSize": 40}]},
           {"name": "Page", "components": [{"type": "RectTransform"}, {"type": "TextLabel", "id": "page"}]},
           )" +
           Button("back", 0, 100) + "," + Button("previous", -300, 100) + "," + Button("next", 300, 100) + R"(]}]}]})";
  }

  // Presses and releases at the button's centre, each followed by a frame so that the UI sees the
  // two as separate events. The click goes by screen position, so a hidden or disabled button is
  // not reached through its callback.
  void Click(const std::string& name) {
    host::SceneObject* object = root->FindChild(name);
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_NE(object, nullptr) << name;
    Vec2 corners[4];
    object->GetComponent<host::ui::RectTransform>()->GetScreenCorners(corners);
    // Corners 0 and 2 lie opposite each other, so their mean is the centre.
    Vec2 at = (corners[0] + corners[2]) * 0.5f;
    engine->GetInput().PressPointer(at);
    engine->RunFrame();
    engine->GetInput().ReleasePointer(at);
    engine->RunFrame();
  }
  std::string Body() { return credits->Body->Text(); }
  // Looks at the whole chain of parents, so a child of a closed panel counts as not shown.
  bool Shown(const std::string& name) { return root->FindChild(name)->ActiveInHierarchy(); }

  // Declared before the engine, so it is destroyed after it and the content folder outlives its
  // user.
  testing::TempFolder folder;
  std::unique_ptr<host::Engine> engine;
  host::SceneObject* root = nullptr;
  CreditsScreen* credits = nullptr;
};

TEST_F(CreditsScreenTest, TheMenuButtonOpensTheFirstPageAndBackClosesIt) {
  ASSERT_NE(credits, nullptr);
  EXPECT_FALSE(credits->IsOpen()) << "closed from the start";
  EXPECT_EQ(credits->Heading->Text(), "THANKS");
  Click("open");
  ASSERT_TRUE(credits->IsOpen());
  EXPECT_EQ(credits->screen->Group()->Alpha, 1.0f);
  EXPECT_EQ(credits->LinesShown(), 10);
  EXPECT_EQ(credits->PageCount(), 4);
  // rfind from position 0 can match just at the start, so this tests a prefix: the first six
  // lines, in order.
  EXPECT_EQ(Body().rfind("<b>Models</b>\n\"W\"\nby A\nLicence: L\nhttps://l/\n   model0.vox", 0), 0u) << Body();
  EXPECT_EQ(credits->PageLabel->Text(), "1 / 4");
  Click("back");
  EXPECT_FALSE(credits->IsOpen());
}

TEST_F(CreditsScreenTest, PagesTurnWithinTheirRangeAndFollowTheScreensShape) {
  Click("open");
  EXPECT_FALSE(credits->PreviousButton->Interactable()) << "nothing before the first page";
  // Three clicks go from page 0 to page 3; the other two must change nothing.
  for (int i = 0; i < 5; ++i) Click("next");
  EXPECT_EQ(credits->Page(), 3) << "the last page, however often NEXT is pressed";
  EXPECT_FALSE(credits->NextButton->Interactable());
  EXPECT_EQ(Body(), "   model25.vox\n   model26.vox\n   model27.vox\n   model28.vox\n   model29.vox");
  Click("previous");
  EXPECT_EQ(credits->Page(), 2);
  EXPECT_EQ(credits->PageLabel->Text(), "3 / 4");

  // Reopened, it starts at the first page again.
  Click("back");
  Click("open");
  EXPECT_EQ(credits->Page(), 0);

  // A body that holds every line: one page, and no page buttons.
  credits->Body->GetComponent<host::ui::RectTransform>()->SizeDelta.y = 1500.0f;
  engine->RunFrame();
  EXPECT_EQ(credits->PageCount(), 1);
  std::string all = Body();
  // 34 line breaks separate 35 lines, with none after the last.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 34);
  EXPECT_FALSE(Shown("next"));
  EXPECT_FALSE(Shown("previous"));
  EXPECT_FALSE(Shown("Page"));
}

// Stands outside the fixture, whose constructor would build a complete menu first.
TEST(CreditsScreenSetup, MissingReferencesFailAtLoadNamingTheObject) {
  host::Engine engine;
  engine.CreateScene("menu");
  auto file = host::Json::parse(R"({"objects": [{"name": "Menu UI", "components": [{"type": "CreditsScreen"}]}]})");
  try {
    host::BuildObjects(engine, file, "scenes/menu.json", engine.ActiveScene(), nullptr);
    // Reached just when building did not throw.
    ADD_FAILURE() << "accepted";
  } catch (const std::exception& e) {
    // The message has to give both the component's type and the object's name, so that an author
    // can find the faulty entry in a scene file.
    EXPECT_NE(std::string(e.what()).find("CreditsScreen \"Menu UI\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace crumble
