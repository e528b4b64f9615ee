// Animation clips: curves evaluate between their keys, a clip's length and event order come from its
// file, and bad clip files name the file and the place.
#include "host/animator_clip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "support/temp_folder.h"

namespace crumble::host {
namespace {

// The least a clip can drive: one float for curves and one event with an integer. Hit does
// nothing, because clips are only loaded here and not played.
struct ClipProbe : Component {
  float Value = 0.0f;
  void Hit(int) {}
};

// These run as the globals are initialised, before the tests start, so that clip files can refer
// to the probe by these names. The constants exist only to make the calls happen.
const bool probeField = RegisterAnimatableFloat<ClipProbe>("ClipProbe", "Value", &ClipProbe::Value);
const bool probeHit = RegisterAnimationEvent<ClipProbe, int>("ClipProbeHit", &ClipProbe::Hit);

class AnimationClipTest : public ::testing::Test {
 protected:
  // Only prepares the folder and the options; the engine is made by the first call of engine().
  void SetUp() override {
    folder.Write("build.json", R"({"scenes": []})");
    options.contentRoot = folder.Path();
  }
  // The file is written before it is loaded, and the same relative path is what a ContentError is
  // expected to name.
  std::shared_ptr<AnimationClip> Load(const std::string& file, const std::string& text) {
    folder.Write(file, text);
    return engine().Assets().Load<AnimationClip>(file);
  }
  Engine& engine() {
    if (!engine_) engine_ = std::make_unique<Engine>(options);
    return *engine_;
  }

  testing::TempFolder folder;
  EngineOptions options;
  // Declared after the folder, so it is destroyed first, while its content still exists.
  std::unique_ptr<Engine> engine_;
};

TEST(AnimationCurveTest, EvaluatesBetweenKeysAndHoldsTheEndsOutside) {
  AnimationCurve curve;
  curve.Keys = {{0.0f, 0.0f}, {1.0f, 4.0f}, {2.0f, 2.0f}};
  struct Case {
    float time;
    float linear;
    float smooth;
  };
  // At 0.25 linear gives 0.25 * 4 = 1, while smooth weighs by 3t^2 - 2t^3 = 0.15625 and gives
  // 0.625. Halfway between two keys both weights are 0.5, so the results agree: 3 at time 1.5,
  // between 4 and 2. Before the first key and after the last, the end value holds.
  for (Case c : {Case{-1.0f, 0.0f, 0.0f}, Case{0.0f, 0.0f, 0.0f}, Case{0.25f, 1.0f, 0.625f}, Case{0.5f, 2.0f, 2.0f},
                 Case{1.0f, 4.0f, 4.0f}, Case{1.5f, 3.0f, 3.0f}, Case{2.0f, 2.0f, 2.0f}, Case{9.0f, 2.0f, 2.0f}}) {
    curve.Interpolation = CurveInterpolation::Linear;
    EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.linear) << "linear at " << c.time;
    curve.Interpolation = CurveInterpolation::Smooth;
    EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.smooth) << "smooth at " << c.time;
  }
  // A single key makes the curve constant, and a curve without keys gives 0.
  curve.Keys = {{0.5f, 7.0f}};
  EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 7.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(3.0f), 7.0f);
  curve.Keys.clear();
  EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.0f);
}

TEST_F(AnimationClipTest, LengthDefaultsToTheLastKeyOrEventAndEventsArePlayedInTimeOrder) {
  auto clip = Load("animations/walk.json", R"({"type": "AnimationClip", "Loop": true,
    "Curves": [{"Component": "ClipProbe", "Field": "Value", "Interpolation": "Smooth", "Keys": [[0, 0], [0.75, 1]]},
               {"Path": "Child", "Component": "Transform", "Field": "LocalScale.y", "Keys": [[0, 1]]}],
    "Events": [{"Time": 0.9, "Function": "ClipProbeHit", "Argument": 2},
               {"Time": 0.1, "Function": "ClipProbeHit", "Argument": 1}]})");
  EXPECT_TRUE(clip->Loop);
  // The last key is at 0.75 and the last event at 0.9, so the event decides the length.
  EXPECT_FLOAT_EQ(clip->Length, 0.9f);
  ASSERT_EQ(clip->Curves.size(), 2u);
  EXPECT_EQ(clip->Curves[0].Interpolation, CurveInterpolation::Smooth);
  EXPECT_EQ(clip->Curves[1].Path, "Child");
  ASSERT_EQ(clip->Events.size(), 2u);
  // The file lists the event at 0.9 first, so this holds only if loading sorts them by time.
  EXPECT_FLOAT_EQ(clip->Events[0].Time, 0.1f);
  EXPECT_EQ(clip->Events[0].Calls.size(), 1u);

  // The last key is at 0.5, so a length of 2 can come only from the file.
  auto timed = Load("animations/timed.json", R"({"type": "AnimationClip", "Length": 2,
    "Curves": [{"Component": "ClipProbe", "Field": "Value", "Keys": [[0, 0], [0.5, 1]]}]})");
  EXPECT_FLOAT_EQ(timed->Length, 2.0f) << "an authored length wins";
  EXPECT_FALSE(timed->Loop);
}

TEST_F(AnimationClipTest, BadContentNamesFileAndPlace) {
  struct Case {
    const char* file;
    const char* text;
    const char* place;
    const char* reason;
  };
  // The place is a path into the JSON with indexes from zero: "/Curves/0/Keys/1" is the second
  // key, whose time 0 follows a time of 1. The empty place is the file as a whole, used for the
  // looping clip that has no length, key or event to take one from.
  const std::vector<Case> cases = {
      {"animations/bad_field.json",
       R"({"type": "AnimationClip", "Curves": [{"Component": "ClipProbe", "Field": "Nope", "Keys": [[0, 1]]}]})",
       "/Curves/0", "no animatable field"},
      {"animations/bad_keys.json",
       R"({"type": "AnimationClip", "Curves": [{"Component": "ClipProbe", "Field": "Value", "Keys": [[1, 0], [0, 1]]}]})",
       "/Curves/0/Keys/1", "key times must increase"},
      {"animations/no_keys.json",
       R"({"type": "AnimationClip", "Curves": [{"Component": "ClipProbe", "Field": "Value", "Keys": []}]})",
       "/Curves/0/Keys", "at least one key"},
      {"animations/bad_event.json", R"({"type": "AnimationClip", "Events": [{"Time": 0, "Function": "Nobody"}]})",
       "/Events/0", "no component receives"},
      {"animations/bad_argument.json",
       R"({"type": "AnimationClip", "Events": [{"Time": 0, "Function": "ClipProbeHit", "Argument": "x"}]})",
       "/Events/0/Argument", "expected an integer"},
      {"animations/early_event.json",
       R"({"type": "AnimationClip", "Events": [{"Time": -1, "Function": "ClipProbeHit", "Argument": 1}]})",
       "/Events/0/Time", "cannot be negative"},
      {"animations/negative.json", R"({"type": "AnimationClip", "Length": -1})", "/Length", "cannot be negative"},
      {"animations/endless.json", R"({"type": "AnimationClip", "Loop": true})", "", "looping clip needs a length"},
      {"animations/untyped.json", R"({"Length": 1})", "/type", "expected \"type\": \"AnimationClip\""},
  };
  for (const Case& c : cases) {
    try {
      Load(c.file, c.text);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.file << " loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), c.file);
      EXPECT_EQ(e.Place(), c.place) << e.what();
      // The file and the place must match exactly, but the reason only has to contain the given
      // words.
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace crumble::host
