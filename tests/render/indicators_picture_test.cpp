// The in-world indicators in pictures: an opponent off screen has its named pointer held at the
// screen's edge, its arrow turned to point out towards the body.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/asset_store.h"
#include "host/object_template.h"
#include "host/render/render_host.h"
#include "host/render/render_options.h"
#include "host/ui/rect_transform.h"
#include "hud/enemies_pointers_controller.h"
#include "hud/enemy_pointer.h"
#include "hud/indicators_fixture.h"
#include "render/render_test_support.h"

namespace crumble {
namespace {

using host::render_test::Share;

class IndicatorsPicture : public testing::IndicatorsFixture {
 protected:
  void SetUp() override {
    host::RenderOptions options;
    options.offscreen = true;
    options.width = 270;
    options.height = 480;
    host::AttachRenderer(*engine, options);
  }
  host::Image Draw(const char* name) {
    host::RenderHost& host = host::RenderHostOf(*engine);
    host.DrawFrame();
    host::Image picture = host.GetRenderer()->ReadPixels();
    host::render_test::KeepPicture(picture, name);
    return picture;
  }
};

bool Green(host::Rgba8 p) { return p.g > 150 && p.r < 110 && p.b < 110; }

TEST_F(IndicatorsPicture, AnOffScreenOpponentsPointerIsHeldAtTheEdgePointingTowardsIt) {
  ASSERT_TRUE(host::RenderHostOf(*engine).HasGraphics());
  // Far to the right of what the camera sees, a little above the middle of the screen.
  Participant(false, Vec3(30.0f, 0.0f, 4.0f), Rgba(0.1f, 0.9f, 0.2f, 1.0f));
  host::SceneObject* hud = engine->CreateObject("Pointers");
  auto* pointers = hud->AddComponent<EnemiesPointersController>();
  pointers->PointerTemplate = engine->Assets().Load<host::ObjectTemplate>("templates/ui/enemy_pointer.json");
  pointers->PointersParent.Reset(panel);
  Frames(3);
  ASSERT_EQ(pointers->Pointers().size(), 1u);
  const EnemyPointer& pointer = *pointers->Pointers()[0].second;
  ASSERT_TRUE(pointer.GameObject().ActiveInHierarchy());
  ASSERT_NE(pointer.Rect->Rotation, 0.0f) << "the body must be off screen for this picture";

  host::Image picture = Draw("indicators_offscreen_pointer");
  // Where the arrow is, in picture rows (from the top).
  Vec2 arrow = pointer.Rect->LocalToScreen().Apply(Vec2(0.0f));
  int ax = int(arrow.x), ay = picture.height - int(arrow.y);
  EXPECT_GT(arrow.x, 270.0f * 0.9f) << "held at the right edge";
  EXPECT_LT(arrow.x, 270.0f);
  EXPECT_GT(ay, 40);
  EXPECT_LT(ay, 440);

  // The arrow and the name in the opponent's colour are at the edge, and nowhere else.
  // The arrow is 44 canvas units, 11 pixels, square.
  int x0 = ax - 6, x1 = std::min(ax + 6, picture.width), y0 = ay - 6, y1 = ay + 6;
  EXPECT_GT(Share(picture, x0, y0, x1, y1, Green), 0.15) << "the arrow";
  EXPECT_GT(Share(picture, 230, ay - 30, 270, ay - 2, Green), 0.03) << "the name above it";
  EXPECT_EQ(Share(picture, 0, 0, 200, 480, Green), 0.0);
  // Turned to point right, out towards the body: the arrow's broad end faces the screen, its tip
  // the edge, so more of it lies on its left half than on its right.
  double left = Share(picture, x0, y0, ax, y1, Green);
  double right = Share(picture, ax, y0, x1, y1, Green);
  EXPECT_GT(left, right * 1.2) << left << " vs " << right;
}

}  // namespace
}  // namespace crumble
