/*
 * Checks in death tests that a failed assertion ends the process with its place, expression and
 * advice, and that moving a child out of an object being destroyed ends it too.
 */
#include <gtest/gtest.h>

#include "host/assert.h"
#include "host/component.h"
#include "host/engine.h"
#include "host/scene_object.h"

namespace crumble::host {
namespace {

TEST(AssertDeathTest, AFailedCheckSaysWhereWhatAndHowToFix) {
  EXPECT_DEATH(CRUMBLE_ASSERT(1 + 1 == 3, "count again"),
               "crumble: programmer error at .*assert_test.cpp:[0-9]+: 1 \\+ 1 == 3 does not hold: count again");
  // A check that holds lets the process go on.
  CRUMBLE_ASSERT(1 + 1 == 2, "never printed");
}

/// Moves its object's child out while the object is being destroyed.
struct Kidnapper : Component {
  SceneObject* keeper = nullptr;
  // Needs a child at index 0 and keeper set before the destruction starts, as the test below
  // arranges.
  void OnDestroy() override { GameObject().Child(0)->SetParent(keeper); }
};

TEST(AssertDeathTest, ReparentingAnObjectWhoseDestructionHooksRunIsAProgrammerError) {
  EXPECT_DEATH(
      {
        Engine engine;
        SceneObject* doomed = engine.CreateObject("doomed");
        engine.CreateObject("child", doomed);
        auto* kidnapper = doomed->AddComponent<Kidnapper>();
        kidnapper->keeper = engine.CreateObject("keeper");
        engine.DestroyImmediate(doomed);
      },
      "SetParent on an object whose destruction hooks are running");
}

}  // namespace
}  // namespace crumble::host
