/*
 * Runs periodic visibility checks against a real engine and camera. Boxes are placed in front of
 * or behind the camera, then moved, or the camera is switched off, and enough frames are run for
 * the next check to notice. Results are read from the Visible flag, the two change events and a
 * static count of plane computations, which is shared by the checkers and so is compared as a
 * difference.
 */
#include <gtest/gtest.h>

#include "host/camera.h"
#include "host/engine.h"
#include "physics/frustrum_checker.h"
#include "util/bounding_box.h"

namespace crumble {
namespace {

// A camera at the origin looking along +z, and checkers whose boxes start behind it.
class FrustrumCheckerTest : public ::testing::Test {
 protected:
  FrustrumChecker* MakeChecker(Vec3 position, float frequency = 0.25f) {
    host::SceneObject* o = engine.CreateObject("Body");
    o->GetTransform().SetPosition(position);
    auto* box = o->AddComponent<BoundingBox>();
    box->SetSize(1.0f);
    auto* checker = o->AddComponent<FrustrumChecker>();
    checker->UpdateFrequency = frequency;
    // Validate looks up the bounding box below the object, so the box has to be added before this
    // call.
    checker->Validate();
    return checker;
  }

  host::Engine engine;
  host::Camera* camera = engine.CreateObject("Camera")->AddComponent<host::Camera>();
};

TEST_F(FrustrumCheckerTest, EnteringTheViewIsReportedOnceAtTheNextCheck) {
  FrustrumChecker* checker = MakeChecker(Vec3(0.0f, 0.0f, -5.0f));
  int shown = 0, hidden = 0;
  checker->OnVisible.Subscribe([&] { ++shown; });
  checker->OnHidden.Subscribe([&] { ++hidden; });
  EXPECT_FALSE(checker->Visible()) << "hidden until the first check";
  engine.RunFrame();
  EXPECT_FALSE(checker->Visible());
  checker->GetTransform().SetPosition(Vec3(0.0f, 0.0f, 5.0f));
  // The loop gives up after one second, so a checker that stays hidden fails the next check
  // instead of hanging the test.
  float moved = host::GameTime();
  while (!checker->Visible() && host::GameTime() < moved + 1.0f) engine.RunFrame();
  EXPECT_TRUE(checker->Visible());
  EXPECT_LE(host::GameTime() - moved, 0.25f + 1e-4f);
  for (int i = 0; i < 60; ++i) engine.RunFrame();
  EXPECT_EQ(shown, 1) << "raised on the change, not at every check";
  EXPECT_EQ(hidden, 0);
  checker->GetTransform().SetPosition(Vec3(0.0f, 0.0f, -5.0f));
  // Twenty frames at 60 a second are about 0.33 s, longer than the 0.25 s interval, so at least
  // one check falls inside them.
  for (int i = 0; i < 20; ++i) engine.RunFrame();
  EXPECT_FALSE(checker->Visible());
  EXPECT_EQ(hidden, 1);
}

TEST_F(FrustrumCheckerTest, CheckersShareOnePlaneComputationPerInterval) {
  MakeChecker(Vec3(0.0f, 0.0f, 5.0f));
  MakeChecker(Vec3(1.0f, 0.0f, 5.0f));
  engine.RunFrame();  // both first steps refresh the planes
  int afterStart = FrustrumChecker::PlanesComputations();
  for (int i = 0; i < 60; ++i) engine.RunFrame();
  int computed = FrustrumChecker::PlanesComputations() - afterStart;
  // One second: the planes go stale about every quarter second, and only one checker refreshes.
  EXPECT_GE(computed, 2);
  // Sharing gives about 1 / 0.25 = 4 refreshes in the second; two checkers computing for
  // themselves would reach about 8.
  EXPECT_LE(computed, 4);
}

TEST_F(FrustrumCheckerTest, WithoutCameraOrBoundsTheLastResultStays) {
  FrustrumChecker* checker = MakeChecker(Vec3(0.0f, 0.0f, 5.0f));
  for (int i = 0; i < 2; ++i) engine.RunFrame();
  ASSERT_TRUE(checker->Visible());
  camera->GameObject().SetActive(false);
  checker->GetTransform().SetPosition(Vec3(0.0f, 0.0f, -5.0f));
  for (int i = 0; i < 40; ++i) engine.RunFrame();
  EXPECT_TRUE(checker->Visible());

  host::SceneObject* bare = engine.CreateObject("No bounds");
  auto* unbounded = bare->AddComponent<FrustrumChecker>();
  camera->GameObject().SetActive(true);
  // The camera is active again, so only the missing bounds can keep this checker hidden.
  for (int i = 0; i < 40; ++i) engine.RunFrame();
  EXPECT_FALSE(unbounded->Visible());
}

TEST_F(FrustrumCheckerTest, ValidateFindsTheFirstBoundingBoxBelow) {
  host::SceneObject* root = engine.CreateObject("Root");
  host::SceneObject* child = engine.CreateObject("Child", root);
  auto* box = child->AddComponent<BoundingBox>();
  child->SetActive(false);
  auto* checker = root->AddComponent<FrustrumChecker>();
  checker->Validate();
  EXPECT_EQ(checker->BoundsCustomProvider.Get(), box) << "inactive descendants count";
}

}  // namespace
}  // namespace crumble
