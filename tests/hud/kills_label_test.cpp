/*
 * Checks that the kills label follows the player's kill count but leaves the text alone while the
 * count is unchanged. A marker written into the label reveals a rewrite, since it would be
 * replaced.
 */
#include "hud/kills_label.h"

#include <gtest/gtest.h>

#include "host/ui/text_label.h"
#include "hud_fixture.h"

namespace crumble {
namespace {

class KillsLabelTest : public testing::HudFixture {};

TEST_F(KillsLabelTest, ShowsZeroAtFirstAndRewritesTheTextOnlyWhenTheCountChanges) {
  CharacterController* player = AddParticipant(true, "YOU");
  host::SceneObject* object = engine.CreateObject("Kills", canvas);
  auto* kills = object->AddComponent<KillsLabel>();
  kills->Label = object->AddComponent<host::ui::TextLabel>();
  Frames(1);
  EXPECT_EQ(kills->Label->Text(), "Kills: 0");

  // Whatever else writes into the label stays while the count stands still.
  kills->Label->SetText("marker");
  Frames(3);
  EXPECT_EQ(kills->Label->Text(), "marker");
  // The count jumps from 0 to 2, and one frame is enough for the new total to replace the marker.
  player->Voxel()->Kills = 2;
  Frames(1);
  EXPECT_EQ(kills->Label->Text(), "Kills: 2");
  kills->Label->SetText("marker");
  Frames(2);
  EXPECT_EQ(kills->Label->Text(), "marker");
}

}  // namespace
}  // namespace crumble
