/*
 * Checks where a pointer to a body goes: over the body when it is on screen, otherwise on an inset
 * border, turned towards it. The first test feeds screen points straight in, and the second
 * projects world positions through a camera.
 */
#include <gtest/gtest.h>

#include "host/camera.h"
#include "host/engine.h"
#include "hud/pointer_placement.h"

namespace crumble {
namespace {

// The default screen is 540 x 960: centre (270, 480), the border rectangle's half-extents 256.5 x 456.
TEST(PointerPlacementTest, OnScreenOverTheBodyOffScreenOnTheBorderPointingOutwards) {
  host::Engine engine;
  PointerPlacement inside = PlacePointerAt(Vec3(100.0f, 200.0f, 5.0f));
  EXPECT_TRUE(inside.onScreen);
  EXPECT_EQ(inside.screen, Vec3(100.0f, 200.0f, 5.0f));

  PointerPlacement edge = PlacePointerAt(Vec3(0.0f, 480.0f, 5.0f));
  EXPECT_FALSE(edge.onScreen) << "x = 0 is not on screen";
  EXPECT_NEAR(edge.screen.x, 270.0f - 256.5f, 1e-3f);
  EXPECT_NEAR(edge.screen.y, 480.0f, 1e-3f);
  // From the centre the point lies straight left, an angle of 180 degrees; the pointer's own 90
  // degrees are added. The point above lies at 90, giving 180.
  EXPECT_NEAR(edge.rotationDegrees, 180.0f + 90.0f, 1e-3f);

  PointerPlacement above = PlacePointerAt(Vec3(270.0f, 3000.0f, 5.0f));
  EXPECT_NEAR(above.screen.y, 480.0f + 456.0f, 1e-2f);
  EXPECT_NEAR(above.rotationDegrees, 90.0f + 90.0f, 1e-3f);
}

TEST(PointerPlacementTest, ABodyBehindTheCameraIsPointedAtOnItsOwnSideAndADestroyedOneHides) {
  host::Engine engine;
  auto* camera = engine.CreateObject("Camera")->AddComponent<host::Camera>();
  // The camera at the origin looks along +z; the body is behind it, to its right.
  PointerPlacement behind = PlacePointer(*camera, Vec3(3.0f, 0.0f, -10.0f), 0.25f, false);
  EXPECT_FALSE(behind.onScreen);
  EXPECT_NEAR(behind.screen.x, 270.0f + 256.5f, 1e-2f) << "on the right border, where the body is";
  PointerPlacement ahead = PlacePointer(*camera, Vec3(30.0f, 0.0f, 10.0f), 0.25f, false);
  EXPECT_NEAR(ahead.screen.x, 270.0f + 256.5f, 1e-2f);
  // This body is straight ahead and in view, so only the last argument can hide the pointer.
  EXPECT_TRUE(PlacePointer(*camera, Vec3(0.0f, 0.0f, 10.0f), 0.25f, true).hidden);
}

}  // namespace
}  // namespace crumble
