/*
 * Checks the pointers that name each participant on the HUD, for opponents and for the player. The
 * fixture sets up one opponent in view and one far to the right, plus the player, and lets both
 * pointer components share a template and a panel. Positions are compared in screen pixels, where
 * the screen is 540 wide.
 */
#include <gtest/gtest.h>

#include "host/asset_store.h"
#include "host/object_template.h"
#include "host/ui/image.h"
#include "host/ui/text_label.h"
#include "hud/enemies_pointers_controller.h"
#include "hud/enemy_pointer.h"
#include "hud/indicators_fixture.h"
#include "hud/player_pointer.h"

namespace crumble {
namespace {

// The pivot of a pointer on the screen.
Vec2 ScreenPointOf(const EnemyPointer& p) {
  // The local origin of a rectangle is its pivot, so mapping (0, 0) to the screen gives the
  // pivot's pixel.
  return p.GetComponent<host::ui::RectTransform>()->LocalToScreen().Apply(Vec2(0.0f));
}

class PointersTest : public testing::IndicatorsFixture {
 protected:
  void SetUp() override {
    // The opponents are created in this order, and the tests rely on it: entry 0 of Pointers() is
    // the near one, entry 1 the far one. Each participant has its own colour, so a swapped pointer
    // would be noticed.
    opponentNear = Participant(false, Vec3(0.0f, 0.0f, 2.0f), Rgba(1, 0, 0, 1));
    opponentFar = Participant(false, Vec3(40.0f, 0.0f, 2.0f), Rgba(0, 1, 0, 1));
    player = Participant(true, Vec3(-1.0f, 0.0f, 1.0f), Rgba(0, 0, 1, 1));
    auto pointerTemplate = engine->Assets().Load<host::ObjectTemplate>("templates/ui/enemy_pointer.json");
    host::SceneObject* hud = engine->CreateObject("Pointers");
    opponents = hud->AddComponent<EnemiesPointersController>();
    opponents->PointerTemplate = pointerTemplate;
    opponents->PointersParent.Reset(panel);
    own = hud->AddComponent<PlayerPointer>();
    own->PointerTemplate = pointerTemplate;
    own->PointersParent.Reset(panel);
    // The template and parent must be set before these frames, in which the pointers are made and
    // placed.
    Frames(2);
  }
  testing::BodyParts opponentNear, opponentFar, player;
  EnemiesPointersController* opponents = nullptr;
  PlayerPointer* own = nullptr;
};

TEST_F(PointersTest, EveryOpponentHasANamedPointerInItsColourAndThePlayerOneSayingYou) {
  // Three participants but two pointers: the player is left to the other component.
  ASSERT_EQ(opponents->Pointers().size(), 2u);
  for (const auto& [data, pointer] : opponents->Pointers()) {
    ASSERT_TRUE(data && pointer);
    EXPECT_TRUE(pointer->GameObject().ActiveInHierarchy());
    EXPECT_EQ(pointer->Label->Text(), data->PlayerName);
    EXPECT_FALSE(data->PlayerName.empty());
    EXPECT_EQ(pointer->Label->Color, data->PlayerCharacter->Voxel()->CharacterColor);
    EXPECT_EQ(pointer->Pointer->Color, data->PlayerCharacter->Voxel()->CharacterColor);
  }
  ASSERT_NE(own->Pointer(), nullptr);
  EXPECT_EQ(own->Pointer()->Label->Text(), "YOU");
  EXPECT_EQ(own->Pointer()->Label->Color, Rgba(0, 0, 1, 1));
}

TEST_F(PointersTest, AnOnScreenBodyHasItsPointerAboveItAndAnOffScreenOneAtTheBorderPointingOut) {
  const EnemyPointer& near = *opponents->Pointers()[0].second;
  const EnemyPointer& far = *opponents->Pointers()[1].second;
  // The anchor point is 0.75 above the body's position, projected by the same camera the pointers
  // use.
  Vec3 above = camera->WorldToScreenPoint(Vec3(0.0f, 0.25f * 3.0f, 2.0f));
  EXPECT_NEAR(ScreenPointOf(near).x, above.x, 0.5f);
  EXPECT_NEAR(ScreenPointOf(near).y, above.y, 0.5f);
  EXPECT_EQ(near.Rect->Rotation, 0.0f);

  // 270 is the middle of the screen, so the border for arrows is at 526.5, 13.5 pixels inside the
  // right edge.
  EXPECT_NEAR(ScreenPointOf(far).x, 270.0f + 256.5f, 0.5f) << "on the right border";
  // An arrow over a body has rotation 0; a quarter turn makes it point right. The range of 45
  // degrees to each side allows for the body not being exactly level with the centre.
  EXPECT_GT(far.Rect->Rotation, 45.0f) << "turned to point right, outwards";
  EXPECT_LT(far.Rect->Rotation, 135.0f);
  // The name beside the arrow is whole on the screen, at its right border.
  auto nameCorners = [](const EnemyPointer& p, Vec2& lo, Vec2& hi) {
    Vec2 c[4];
    p.Label->GetComponent<host::ui::RectTransform>()->GetScreenCorners(c);
    // Taking the minimum and maximum of two opposite corners gives the bounds whichever corner
    // comes first.
    lo = glm::min(c[0], c[2]);
    hi = glm::max(c[0], c[2]);
  };
  Vec2 lo, hi;
  nameCorners(far, lo, hi);
  // The right edge of the name touches the screen's edge, so it was moved by no more than needed.
  EXPECT_NEAR(hi.x, 540.0f, 0.5f) << "pushed in just enough";
  EXPECT_GT(lo.x, 0.0f);
  // A name in the middle of the screen stays at its authored place over the body.
  nameCorners(near, lo, hi);
  EXPECT_NEAR((lo.x + hi.x) * 0.5f, above.x, 0.5f);

  opponentFar.controller->Kill(0.1f);
  Frames(1);
  EXPECT_FALSE(far.GameObject().ActiveSelf()) << "a destroyed body's pointer hides";
  // Further changes to the dead body's data and more frames must not bring the pointer back. `far`
  // stays valid here because the pointer is hidden and not destroyed.
  opponentFar.body->Points = 0;
  Frames(5);
  EXPECT_FALSE(far.GameObject().ActiveSelf()) << "for good";
}

}  // namespace
}  // namespace crumble
