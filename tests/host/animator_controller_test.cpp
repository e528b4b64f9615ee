// Animator controllers as files: parameters, states and transitions read by name, and a bad
// controller names its file, the place and the reason.
#include "host/animator_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "host/name_hash.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

// Fixture that turns a JSON text into a loaded controller. SetUp writes a build list without
// scenes and a one-second clip for the controllers to point at; Load then goes through the
// engine's asset store, as for any content file.
class AnimatorControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("build.json", R"({"scenes": []})");
    folder.Write("animations/still.json", R"({"type": "AnimationClip", "Length": 1})");
    options.contentRoot = folder.Path();
  }
  // Writes the text first, then loads it by its path under the content root. A ContentError passes
  // through to the caller, which the test of bad controllers relies on.
  std::shared_ptr<AnimatorController> Load(const std::string& file, const std::string& text) {
    folder.Write(file, text);
    // Made on the first Load and kept, so a test that loads several files uses one engine and one
    // store.
    if (!engine_) engine_ = std::make_unique<Engine>(options);
    return engine_->Assets().Load<AnimatorController>(file);
  }

  testing::TempFolder folder;
  EngineOptions options;
  // Declared after the folder, so it is destroyed before the folder its content root points into.
  std::unique_ptr<Engine> engine_;
};

TEST_F(AnimatorControllerTest, StatesAndTransitionsAreFoundByName) {
  auto controller = Load("animations/controller.json", R"({"type": "AnimatorController",
    "Parameters": [{"Name": "Speed", "Type": "Float", "Default": 0.5}, {"Name": "Hit", "Type": "Trigger"}],
    "States": [{"Name": "Idle", "Clip": "animations/still.json"},
               {"Name": "Move", "Blend": {"Parameter": "Speed", "Motions": [
                 {"Threshold": 0, "Clip": "animations/still.json"}, {"Threshold": 1, "Clip": "animations/still.json"}]}}],
    "DefaultState": "Move",
    "Transitions": [{"From": "Any", "To": "Idle", "Trigger": "Hit"}, {"From": "Idle", "To": "Move", "ExitTime": 1}]})");
  ASSERT_EQ(controller->States.size(), 2u);
  // The default is kept as an index into States: "Move" is the second state, so 1. The transition
  // from "Any" loads although no state has that name.
  EXPECT_EQ(controller->DefaultState, 1);
  EXPECT_EQ(controller->States[1].Motions.size(), 2u);
  EXPECT_EQ(controller->FindState(AnimatorStringToHash("Idle")), 0);
  // A hash that matches no state gives -1, so a caller must check before indexing.
  EXPECT_EQ(controller->FindState(AnimatorStringToHash("Nope")), -1);
  EXPECT_EQ(controller->FindParameter(AnimatorStringToHash("Hit")), 1);
  EXPECT_FLOAT_EQ(controller->Parameters[0].Default, 0.5f);
}

TEST_F(AnimatorControllerTest, BadControllersNameFileAndReason) {
  struct Case {
    const char* file;
    const char* text;
    const char* reason;
  };
  // Each case has a file of its own, so the path in the error tells the cases apart. The last one
  // also lacks states, yet the unknown field is what must be reported.
  const std::vector<Case> cases = {
      {"animations/bad_state.json",
       R"({"type": "AnimatorController", "States": [{"Name": "A", "Clip": "animations/still.json"}],
        "Transitions": [{"From": "A", "To": "B", "ExitTime": 1}]})",
       "no state \"B\""},
      {"animations/no_states.json", R"({"type": "AnimatorController"})", "at least one state"},
      {"animations/twice.json",
       R"({"type": "AnimatorController", "States": [{"Name": "A", "Clip": "animations/still.json"},
        {"Name": "A", "Clip": "animations/still.json"}]})",
       "exists twice"},
      {"animations/nothing_played.json", R"({"type": "AnimatorController", "States": [{"Name": "A"}]})",
       "either a \"Clip\" or a \"Blend\""},
      {"animations/no_trigger.json",
       R"({"type": "AnimatorController", "States": [{"Name": "A", "Clip": "animations/still.json"}],
        "Transitions": [{"From": "A", "To": "A", "Trigger": "Go"}]})",
       "no trigger parameter \"Go\""},
      {"animations/endless.json",
       R"({"type": "AnimatorController", "States": [{"Name": "A", "Clip": "animations/still.json"}],
        "Transitions": [{"From": "A", "To": "A"}]})",
       "a \"Trigger\" or an \"ExitTime\""},
      {"animations/unknown.json", R"({"type": "AnimatorController", "Layers": []})", "unknown field \"Layers\""},
  };
  for (const Case& c : cases) {
    try {
      Load(c.file, c.text);
      // Reached only when the load did not throw; it records a failure and lets the remaining
      // cases run.
      ADD_FAILURE() << c.file << " loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), c.file);
      // Looks for the reason as a part of the message, so the wording around it may change.
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace crumble::host
