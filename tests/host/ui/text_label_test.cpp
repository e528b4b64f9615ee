/*
 * Checks how rich text is split into runs that each carry their own style, and how alignments map
 * to fractions. Markup that is not fully understood is not partly applied: the whole string comes
 * back as one run.
 */
#include "host/ui/text_label.h"

#include <gtest/gtest.h>

namespace crumble::host::ui {
namespace {

TEST(RichText, TagsSplitTheTextIntoStyledRuns) {
  auto runs = ParseRichText("Kills: <b>3</b> <color=#ff000080>left</color>", true);
  // The space between the two tags is a run of its own.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "Kills: ");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_EQ(runs[1].text, "3");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[2].text, " ");
  EXPECT_EQ(runs[3].text, "left");
  EXPECT_TRUE(runs[3].hasColor);
  EXPECT_NEAR(runs[3].color.r, 1.0f, 1e-6f);
  // The last two hex digits are the alpha: 80 is 128 of 255.
  EXPECT_NEAR(runs[3].color.a, 128.0f / 255.0f, 1e-6f);
}

TEST(RichText, UnknownOrUnbalancedTagsAndPlainLabelsShowTheTextAsWritten) {
  // An unknown tag, a bad colour and a stray closing tag each leave the text whole, even the parts
  // before them.
  const char* cases[] = {"a < b > c", "<i>x</i>", "<color=#12>x", "</b>tail", "1 <color=nope>2"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto runs = ParseRichText(text, true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, text);
  }
  auto plain = ParseRichText("<b>YOU</b>", false);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].text, "<b>YOU</b>");
}

TEST(RichText, LineBreaksEndRunsAndNestedStylesCarryAcross) {
  auto runs = ParseRichText("<b>one\n<color=red>two</color></b>", true);
  // The newline adds no run; it is flagged on the run it ends.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].lineBreak);
  EXPECT_TRUE(runs[0].bold);
  EXPECT_EQ(runs[1].text, "two");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_TRUE(runs[1].hasColor);
  EXPECT_EQ(ParseRichText("", true).size(), 0u);
}

TEST(TextAlignment, FractionsRunLeftToRightAndTopToBottom) {
  // The second fraction counts upwards, so the top is 1.
  EXPECT_EQ(AlignmentFractions(TextAlignment::UpperLeft), Vec2(0.0f, 1.0f));
  EXPECT_EQ(AlignmentFractions(TextAlignment::MiddleCenter), Vec2(0.5f, 0.5f));
  EXPECT_EQ(AlignmentFractions(TextAlignment::LowerRight), Vec2(1.0f, 0.0f));
}

}  // namespace
}  // namespace crumble::host::ui
