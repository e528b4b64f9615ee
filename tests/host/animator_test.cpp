// The animator plays its controller on its object: triggers, blends, curves and events in time, only
// while enabled. Clips and controllers as files are tested in their own files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/animator.h"
#include "host/animator_bindings.h"
#include "host/asset_store.h"
#include "host/engine.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

// The target of the clips: a curve writes Value, and events call Hit and Say, which record their
// arguments in order, so a test can check both how often they ran and what they carried.
struct AnimatorProbe : Component {
  // No clip here produces -1, so this value means that no curve has written yet.
  float Value = -1.0f;
  std::vector<int> ints;
  std::vector<std::string> texts;
  void Hit(int argument) { ints.push_back(argument); }
  void Say(std::string argument) { texts.push_back(std::move(argument)); }
};

// Initialised at namespace scope, so these three registrations are in place before a test loads a
// clip that uses the names.
const bool probeField = RegisterAnimatableFloat<AnimatorProbe>("AnimatorProbe", "Value", &AnimatorProbe::Value);
const bool probeHit = RegisterAnimationEvent<AnimatorProbe, int>("AnimatorProbeHit", &AnimatorProbe::Hit);
const bool probeSay = RegisterAnimationEvent<AnimatorProbe, std::string>("AnimatorProbeSay", &AnimatorProbe::Say);

// Content (curves on the animator's own object and on a child's transform): a looping ramp, a one-shot clip with an
// event, and a controller that blends and attacks.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("build.json", R"({"scenes": []})");
    folder.Write("animations/low.json", R"({"type": "AnimationClip", "Loop": true, "Length": 1,
      "Curves": [{"Component": "AnimatorProbe", "Field": "Value", "Keys": [[0, 0], [1, 0]]}]})");
    folder.Write("animations/high.json", R"({"type": "AnimationClip", "Loop": true, "Length": 1,
      "Curves": [{"Component": "AnimatorProbe", "Field": "Value", "Keys": [[0, 10], [1, 10]]}],
      "Events": [{"Time": 0.5, "Function": "AnimatorProbeSay", "Argument": "step"}]})");
    folder.Write("animations/attack.json", R"({"type": "AnimationClip", "Length": 0.5,
      "Curves": [{"Component": "AnimatorProbe", "Field": "Value", "Keys": [[0, 0], [0.25, 1], [0.5, 0]]},
                 {"Path": "Child", "Component": "Transform", "Field": "LocalScale.y", "Keys": [[0, 1], [0.5, 2]]}],
      "Events": [{"Time": 0.25, "Function": "AnimatorProbeHit", "Argument": 7}]})");
    folder.Write("animations/controller.json", R"({"type": "AnimatorController",
      "Parameters": [{"Name": "Speed", "Type": "Float"}, {"Name": "Attack", "Type": "Trigger"}],
      "DefaultState": "Move",
      "States": [
        {"Name": "Move", "Blend": {"Parameter": "Speed", "Motions": [
          {"Threshold": 0, "Clip": "animations/low.json"}, {"Threshold": 1, "Clip": "animations/high.json"}]}},
        {"Name": "Attack", "Clip": "animations/attack.json"}],
      "Transitions": [
        {"From": "Move", "To": "Attack", "Trigger": "Attack"},
        {"From": "Attack", "To": "Move", "ExitTime": 1}]})");
    options.contentRoot = folder.Path();
  }

  // Builds Root with a probe, an animator and a child. The child's name has to match the "Path" of
  // the attack clip's scale curve, and the probe sits beside the animator because the other curves
  // have no path.
  Animator* MakeAnimated() {
    SceneObject* root = engine().CreateObject("Root");
    SceneObject* child = engine().CreateObject("Child", root);
    probe = root->AddComponent<AnimatorProbe>();
    childObject = child;
    Animator* animator = root->AddComponent<Animator>();
    animator->Controller = engine().Assets().Load<AnimatorController>("animations/controller.json");
    return animator;
  }

  Engine& engine() {
    // Made on first use, after SetUp has filled the folder and set the content root in options.
    if (!engine_) engine_ = std::make_unique<Engine>(options);
    return *engine_;
  }

  testing::TempFolder folder;
  EngineOptions options;
  std::unique_ptr<Engine> engine_;
  // Borrowed from the engine's objects and set by MakeAnimated; null before that call.
  AnimatorProbe* probe = nullptr;
  SceneObject* childObject = nullptr;
};

TEST_F(AnimatorTest, TriggerPlaysTheClipItsCurvesAndItsEventOnceThenReturns) {
  Animator* animator = MakeAnimated();
  animator->SetTrigger("Attack");
  EXPECT_TRUE(animator->GetTrigger(Animator::StringToHash("Attack")));
  // A step of zero time is enough to take the transition. The clip then stands at 0, and the steps
  // below add up from there.
  animator->Advance(0.0f);
  EXPECT_TRUE(animator->IsInState("Attack"));
  EXPECT_FALSE(animator->GetTrigger(Animator::StringToHash("Attack"))) << "a transition consumes its trigger";
  animator->Advance(0.125f);
  // At 0.125 the curve is halfway between its keys at 0 and 0.25, so 0.5. The child's scale is a
  // quarter of the way from 1 to 2, so 1.25.
  EXPECT_FLOAT_EQ(probe->Value, 0.5f);
  EXPECT_FLOAT_EQ(childObject->GetTransform().LocalScale().y, 1.25f);
  EXPECT_TRUE(probe->ints.empty());
  animator->Advance(0.125f);
  EXPECT_EQ(probe->ints, std::vector<int>{7}) << "the event fires when its moment is reached";
  animator->Advance(0.25f);
  EXPECT_FLOAT_EQ(probe->Value, 0.0f);
  // Exit time counts in clip lengths, not seconds: 0.6 seconds is past the end of this 0.5 second
  // clip, so the state is left.
  animator->Advance(0.1f);
  EXPECT_TRUE(animator->IsInState("Move")) << "exit time 1 returns once the clip has played";
  EXPECT_EQ(probe->ints, std::vector<int>{7});
}

TEST_F(AnimatorTest, BlendWeighsItsMotionsByTheFloat) {
  Animator* animator = MakeAnimated();
  struct Case {
    float speed;
    float value;
  };
  // The motions give 0 and 10, so the value shows their weights: speed 0.25 gives 0.75 * 0 + 0.25
  // * 10 = 2.5. Speeds 3 and -1 lie outside the thresholds and use the nearest motion alone.
  for (Case c : {Case{0.0f, 0.0f}, Case{0.25f, 2.5f}, Case{1.0f, 10.0f}, Case{3.0f, 10.0f}, Case{-1.0f, 0.0f}}) {
    animator->SetFloat("Speed", c.speed);
    animator->Advance(0.01f);
    EXPECT_FLOAT_EQ(probe->Value, c.value) << "speed " << c.speed;
  }
  // The limit applies to the blend, not to the parameter, which keeps the -1 it was given. An
  // unknown name reads as 0.
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), -1.0f);
  EXPECT_FLOAT_EQ(animator->GetFloat("Unknown"), 0.0f);
}

TEST_F(AnimatorTest, LoopingEventsFireOncePerRepetitionEvenInALongFrame) {
  Animator* animator = MakeAnimated();
  // Gives the high clip, the one with the event at 0.5, the full weight.
  animator->SetFloat("Speed", 1.0f);
  animator->Advance(0.4f);
  EXPECT_TRUE(probe->texts.empty());
  // Clip time goes from 0.4 to 0.6 and passes the event once; the long step after it ends at 2.6.
  animator->Advance(0.2f);
  EXPECT_EQ(probe->texts.size(), 1u);
  animator->Advance(2.0f);  // crosses 1.5 and 2.5
  EXPECT_EQ(probe->texts.size(), 3u);
}

TEST_F(AnimatorTest, EngineAdvancesOnlyEnabledAnimatorsAndKeepsPendingTriggers) {
  Animator* animator = MakeAnimated();
  animator->SetEnabled(false);
  // Set while disabled: the trigger has to outlast thirty frames and start the attack once the
  // animator is enabled.
  animator->SetTrigger("Attack");
  for (int i = 0; i < 30; ++i) engine().RunFrame();
  EXPECT_TRUE(animator->IsInState("Move"));
  EXPECT_TRUE(probe->ints.empty());
  animator->SetEnabled(true);
  // Long enough to pass the event at 0.25, short enough to stay inside the 0.5 second clip.
  for (int i = 0; i < 20; ++i) engine().RunFrame();  // a third of a second at 60 frames a second
  EXPECT_EQ(probe->ints, std::vector<int>{7});
}

TEST_F(AnimatorTest, UnknownParametersAreIgnored) {
  Animator* animator = MakeAnimated();
  animator->SetTrigger("Nope");
  animator->SetFloat("Attack", 3.0f);  // a trigger, not a float
  animator->Advance(0.1f);
  // Had either call set the trigger, the step above would have moved the animator to Attack.
  EXPECT_TRUE(animator->IsInState("Move"));
}

}  // namespace
}  // namespace crumble::host
