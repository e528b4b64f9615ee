/*
 * Checks the way from recipe to wave file: RecipeOf reads a JSON recipe, Synthesize turns it into
 * float samples and EncodeWav packs these into bytes. The tests measure the samples themselves by
 * sign changes, peaks and count, and a bad recipe must name the place of its mistake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/audio/sfx_synth.h"
#include "host/content_error.h"
#include "host/engine.h"

namespace crumble::host {
namespace {

SfxRecipe RecipeOf(const char* text) {
  // Uses the current engine, so a test creates an Engine before it calls RecipeOf.
  ReadContext ctx(Engine::Current(), "sounds/recipes/test.json");
  return SfxRecipe::FromJson(Json::parse(text), ctx);
}

TEST(SfxSynthTest, ToneHasItsPitchEnvelopeAndLength) {
  Engine engine;
  SfxRecipe r = RecipeOf(R"({"SampleRate": 8000, "Duration": 0.5, "Volume": 1,
                            "Layers": [{"Wave": "Square", "Frequency": 100, "Attack": 0, "Decay": 0}]})");
  std::vector<float> s = Synthesize(r);
  ASSERT_EQ(s.size(), 4000u);
  int crossings = 0;
  // Compares the signs of neighbours; a sample of exactly 0 counts as positive.
  for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
  EXPECT_NEAR(crossings, 100, 2) << "100 Hz over half a second: 50 periods, two sign changes each";

  // The layer runs from 0.5 to 0.9 seconds: it rises until 0.6, holds, and falls from 0.8. The
  // ranges measured below follow from these times.
  SfxRecipe faded = RecipeOf(R"({"SampleRate": 8000, "Duration": 1, "Volume": 1,
                                 "Layers": [{"Wave": "Sine", "Frequency": 440, "Start": 0.5, "Length": 0.4, "Attack": 0.1, "Decay": 0.1}]})");
  std::vector<float> f = Synthesize(faded);
  auto peak = [&](float from, float to) {
    float m = 0.0f;
    for (size_t i = size_t(from * 8000); i < size_t(to * 8000); ++i) m = std::max(m, std::abs(f[i]));
    return m;
  };
  EXPECT_EQ(peak(0.0f, 0.5f), 0.0f) << "silent before the layer starts";
  EXPECT_NEAR(peak(0.65f, 0.75f), 1.0f, 0.02f);
  // After 0.02 seconds of a 0.1 second attack, a straight rise has reached 0.2.
  EXPECT_LT(peak(0.5f, 0.52f), 0.25f) << "rises over the attack";
  EXPECT_EQ(peak(0.91f, 1.0f), 0.0f) << "silent after its length";
}

TEST(SfxSynthTest, NotesMixAndClipAndTheWavIsSixteenBitMono) {
  Engine engine;
  // In the first 0.1 seconds both square waves sound together, so their sum would reach 2 and has
  // to be cut to 1.
  SfxRecipe r = RecipeOf(R"({"SampleRate": 8000, "Duration": 0.2, "Volume": 1, "Layers": [
      {"Wave": "Square", "Frequency": 200, "Attack": 0, "Decay": 0},
      {"Wave": "Square", "Frequency": 200, "Attack": 0, "Decay": 0, "Notes": [[200, 0, 0.1]]}]})");
  std::vector<float> s = Synthesize(r);
  for (float v : s) ASSERT_LE(std::abs(v), 1.0f) << "clipped";
  std::vector<uint8_t> wav = EncodeWav(s, 8000);
  // A 44-byte header and two bytes a sample: 1600 samples give 3244 bytes.
  ASSERT_EQ(wav.size(), 44u + s.size() * 2);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVE", 4), 0);
  EXPECT_EQ(wav[22], 1) << "mono";
  EXPECT_EQ(wav[34], 16) << "16 bits";
}

TEST(SfxSynthTest, BadRecipesNameThePlace) {
  Engine engine;
  // The place goes as deep as the mistake: a note with two values instead of three is named as a
  // whole, a bad number inside a note by its index.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"SampleRate": 100})", "/SampleRate"},
      {R"({"Duration": 0})", "/Duration"},
      {R"({"Duration": 100})", "/Duration"},
      {R"({"Layers": [{"Wave": "Kazoo"}]})", "/Layers/0/Wave"},
      {R"({"Layers": [{"Wave": 3}]})", "/Layers/0/Wave"},
      {R"({"Layers": [{"Frequency": [440, 5]}]})", "/Layers/0/Frequency/1"},
      {R"({"Layers": [{"Notes": [[440, 0]]}]})", "/Layers/0/Notes/0"},
      {R"({"Layers": [{"Notes": [[440, -1, 0.1]]}]})", "/Layers/0/Notes/0/1"},
      {R"({"Layers": [{"Volume": 2}]})", "/Layers/0/Volume"},
      {R"({"Loud": true})", "/Loud"},
  };
  for (auto [json, place] : cases) {
    try {
      RecipeOf(json);
      ADD_FAILURE() << json << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "sounds/recipes/test.json");
      EXPECT_EQ(e.Place(), place) << json << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace crumble::host
