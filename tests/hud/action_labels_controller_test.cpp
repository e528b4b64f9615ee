/*
 * Follows action labels through their pool: a fixed set of hidden copies is lent out, animated
 * over the panel for a given time and taken back. The tests step whole frames and compare the free
 * count, the count on show and the labels actually active under the panel. The last test goes
 * through the consume indicator instead, which asks for labels when a body evolves.
 */
#include <gtest/gtest.h>

#include "host/asset_store.h"
#include "host/object_template.h"
#include "host/ui/text_label.h"
#include "hud/action_labels_controller.h"
#include "hud/consume_action_indicator.h"
#include "hud/indicators_fixture.h"
#include "util/canvas_utilities.h"

namespace crumble {
namespace {

class ActionLabelsTest : public testing::IndicatorsFixture {
 protected:
  ActionLabelsController* MakeLabels() {
    auto* labels = engine->CreateObject("Labels")->AddComponent<ActionLabelsController>();
    labels->labelPrototypes = {engine->Assets().Load<host::ObjectTemplate>("templates/ui/action_label.json")};
    labels->indicatorsPanel.Reset(panel);
    return labels;
  }
  // The search includes inactive objects, so the filter on ActiveSelf decides what counts as
  // shown; pooled copies stay children of the panel.
  std::vector<host::ui::TextLabel*> ShownLabels() {
    std::vector<host::ui::TextLabel*> shown;
    for (auto* l : panel->GameObject().GetComponentsInChildren<host::ui::TextLabel>(true))
      if (l->GameObject().ActiveSelf()) shown.push_back(l);
    return shown;
  }
};

TEST_F(ActionLabelsTest, ALabelRisesOverItsPointFadesAndReturnsToThePool) {
  ActionLabelsController* labels = MakeLabels();
  Frames(1);
  EXPECT_EQ(labels->FreeLabels(), 15);
  EXPECT_TRUE(ShownLabels().empty()) << "the copies start hidden, as the prototype is";
  labels->ShowGatheringIndicator("+1 STAGE", nullptr, Vec3(0.0f, 1.0f, 2.0f), 200.0f, 0.5f);
  auto shown = ShownLabels();
  ASSERT_EQ(shown.size(), 1u);
  auto* rect = shown[0]->GetComponent<host::ui::RectTransform>();
  // The expected start is the world point projected onto the same panel. It is compared before
  // another frame runs, as the label rises from then on.
  Vec2 start = CanvasUtilities::WorldToPointInOverlayRectangle(Vec3(0.0f, 1.0f, 2.0f), *panel);
  EXPECT_EQ(rect->AnchoredPosition, start);
  EXPECT_EQ(shown[0]->Text(), "+1 STAGE");
  EXPECT_EQ(shown[0]->Color.a, 0.0f);
  Frames(6);  // 0.1 s
  EXPECT_NEAR(shown[0]->Color.a, 1.0f, 1e-4f) << "faded in over the first tenth";
  EXPECT_GT(rect->AnchoredPosition.y, start.y);
  // 29 frames in all, inside the fade-out from 0.4 s to 0.5 s. Two more make 0.517 s, past the
  // label's duration, so it must be back in the pool.
  Frames(23);  // 0.483 s
  EXPECT_LT(shown[0]->Color.a, 0.5f) << "fading out over the last tenth";
  Frames(2);
  EXPECT_TRUE(ShownLabels().empty());
  EXPECT_EQ(labels->FreeLabels(), 15);
  EXPECT_EQ(labels->LabelsOnShow(), 0);
}

TEST_F(ActionLabelsTest, SixteenLabelsWithinHalfASecondDropTheSixteenth) {
  ActionLabelsController* labels = MakeLabels();
  Frames(1);
  for (int i = 0; i < 16; ++i) {
    labels->ShowGatheringIndicator("+" + std::to_string(i), nullptr, Vec3(0.0f), 100.0f, 0.5f);
    // A frame after each four requests makes 4 frames, about 0.07 s. No label has ended its 0.5 s
    // by then, so the sixteenth request finds the pool of 15 empty.
    if (i % 4 == 3) Frames(1);
  }
  EXPECT_EQ(ShownLabels().size(), 15u);
  EXPECT_EQ(labels->LabelsOnShow(), 15);
  Frames(40);
  EXPECT_EQ(labels->FreeLabels(), 15) << "the pool never grows nor shrinks";
}

TEST_F(ActionLabelsTest, TheFirstStageShowsNoLabelEachLaterOneDoesAndWithoutLabelsNothingBreaks) {
  testing::BodyParts b = Participant(false, Vec3(0.0f, 0.0f, 2.0f), Rgba(1.0f));
  auto* indicator = b.root->AddComponent<ConsumeActionIndicator>();
  indicator->character.Reset(b.body);
  // This body evolves before a label controller exists, so its request has nowhere to go.
  indicator->levelUpActionLabelContent = {"LEVEL UP!"};
  Frames(3);
  b.body->Evolve();  // no label controller in the scene: nothing shown, no failure
  Frames(1);

  testing::BodyParts c = Participant(false, Vec3(1.0f, 0.0f, 2.0f), Rgba(1.0f));
  ActionLabelsController* labels = MakeLabels();
  auto* second = c.root->AddComponent<ConsumeActionIndicator>();
  second->character.Reset(c.body);
  second->levelUpActionLabelContent = {"LEVEL UP!", "GROWING!"};
  // These frames bring the second body to its first stage with the controller already present, so
  // a count of zero is a decision and not a missing controller.
  Frames(3);
  EXPECT_EQ(labels->LabelsOnShow(), 0) << "the first stage shows no label";
  c.body->Evolve();
  // Checked without a frame in between: the label is taken from the pool during Evolve itself.
  EXPECT_EQ(labels->LabelsOnShow(), 1);
  Frames(1);
}

}  // namespace
}  // namespace crumble
