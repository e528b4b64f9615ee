/*
 * Reads JSON text into registered structs and checks both the values that arrive and the exact
 * wording of the errors. Bounded carries limits and a check across fields, Plain has one field of
 * each supported kind. Both are registered by static initialisers, so the codecs know them before
 * a test body runs. The fixture's ReadError drives Bounded through the capped parser, while the
 * Plain tests parse directly and look at the file, place and reason of the error separately.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/asset_store.h"
#include "host/engine.h"
#include "host/field_codec.h"

namespace crumble::host {
namespace {

struct Bounded {
  int Count = 1;
  float Radius = 1.0f;
  Vec3 Size{1.0f};
  std::vector<float> Times;
  float Near = 0.1f;
  float Far = 100.0f;
};

// The constant exists for its initialiser, which runs the registration at program start. The field
// names given here are the ones JSON must use and the ones error places are built from.
const bool boundedRegistered = RegisterStruct<Bounded>("Bounded", [](auto& type) {
  // A limit on a list or vector field applies to each element, so a bad Size is reported at
  // /Size/1. Between, AtLeast and AtMost include their ends, Above leaves its end out: Radius
  // takes 10 but not 0.
  type.Field("Count", &Bounded::Count, Between(1, 64))
      .Field("Radius", &Bounded::Radius, Above(0).AtMost(10))
      .Field("Size", &Bounded::Size, AtLeast(0))
      .Field("Times", &Bounded::Times, Between(0, 60))
      .Field("Near", &Bounded::Near)
      .Field("Far", &Bounded::Far)
      .Check([](const Bounded& b, ReadContext& ctx) {
        // Negated rather than written as Far <= Near, so that equal values fail and a NaN, which
        // compares false with everything, fails too. The failure concerns two fields, so the
        // message names the file but no place.
        if (!(b.Far > b.Near)) ctx.Fail("Far must be beyond Near");
      });
});

class FieldCodecTest : public ::testing::Test {
 protected:
  /// The error of reading `text` as a Bounded, or "" when it reads.
  std::string ReadError(const std::string& text) {
    // Each call starts from a fresh Bounded, so fields absent from the text have their defaults.
    // `read` is assigned only after the whole text was read; a failing call leaves the previous
    // good value in it.
    ReadContext ctx(engine, "data/bounded.json");
    try {
      Bounded b;
      FieldCodec<Bounded>::Read(b, AssetStore::ParseJson(text, "data/bounded.json"), ctx);
      read = b;
      return "";
    } catch (const ContentError& e) {
      return e.what();
    }
  }
  Engine engine;
  Bounded read;
};

TEST_F(FieldCodecTest, AuthoredNumbersOutsideTheirRangeNameFilePlaceAndRange) {
  struct Case {
    const char* json;
    const char* message;  // empty: the value is read
  };
  // The big numbers fail at different stages. 1e400 is too large for a double and stops the
  // parser, so no field is named; 1e39 parses but exceeds a float (about 3.4e38), and is refused
  // before the Radius limit is looked at. 9223372036854775808 is one above the largest signed
  // 64-bit integer, 18446744073709551615 the largest unsigned one, and none of them may wrap into
  // an int that happens to fit 1..64.
  const Case cases[] = {
      {R"({"Count": 64, "Radius": 10, "Size": [0, 0, 0], "Times": [0, 60]})", ""},
      {R"({"Count": 0})", "data/bounded.json: /Count: must be 1..64, found 0"},
      {R"({"Count": 2147483647})", "data/bounded.json: /Count: must be 1..64, found 2147483647"},
      {R"({"Radius": 0})", "data/bounded.json: /Radius: must be > 0 and <= 10, found 0"},
      {R"({"Radius": -1})", "/Radius: must be > 0 and <= 10, found -1"},
      {R"({"Radius": 1e39})", "/Radius: the number 1e+39 is out of range"},
      {R"({"Size": [1, -0.5, 1]})", "data/bounded.json: /Size/1: must be >= 0, found -0.5"},
      {R"({"Times": [1, 2, 61]})", "/Times/2: must be 0..60, found 61"},
      {R"({"Near": 5, "Far": 1})", "data/bounded.json: Far must be beyond Near"},
      {R"({"Count": 1e400})", "data/bounded.json: invalid JSON: number overflow"},
      {R"({"Count": 9223372036854775808})", "/Count: the integer number 9223372036854775808 is out of range"},
      {R"({"Count": 18446744073709551615})", "/Count: the integer number 18446744073709551615 is out of range"},
      {R"({"Count": -9223372036854775808})", "/Count: the integer number -9223372036854775808 is out of range"},
  };
  for (const Case& c : cases) {
    std::string error = ReadError(c.json);
    if (c.message[0] == '\0') {
      EXPECT_EQ(error, "") << c.json;
    } else {
      // Expected messages are searched for as substrings, so a case may leave out the file name.
      EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " gave: " << error;
    }
  }
  // Only the first case is read, so `read` still holds its values after all the failures.
  EXPECT_EQ(read.Count, 64);
  EXPECT_EQ(read.Times.back(), 60.0f);
}

TEST_F(FieldCodecTest, DeepNestingIsRefusedAtParseTimeNamingTheByte) {
  // The byte follows from the prefix: {"Count": takes 10 bytes with its space, and the object is
  // nesting level 1. The 127 brackets after it reach level 128, and the next one, at byte 10 + 128
  // = 138, is one too deep.
  std::string deep = "{\"Count\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  std::string error = ReadError(deep);
  EXPECT_NE(error.find("data/bounded.json: byte 138: invalid JSON: arrays and objects nest deeper than 128"),
            std::string::npos)
      << "gave: " << error;
  // Brackets inside strings are text, not nesting.
  EXPECT_NO_THROW(AssetStore::ParseJson("{\"s\": \"" + std::string(1000, '[') + "\\\"\"}", "x.json"));
  // Exactly 128 levels are still accepted.
  EXPECT_NO_THROW(AssetStore::ParseJson(std::string(128, '[') + std::string(128, ']'), "x.json"));
}

TEST_F(FieldCodecTest, FoundValuesAreDescribedShortlyWhateverTheirDepth) {
  // Parsed without the depth cap: a reader given such a value (built in code, say) still answers.
  Json deep = Json::array();
  Json* inner = &deep;
  // Nests in place with a loop. `inner` stays valid because each array gets a single element and
  // is not touched again once the pointer has moved into it.
  for (int i = 0; i < 100000; ++i) {
    inner->push_back(Json::array());
    inner = &inner->back();
  }
  std::string text = DescribeJson(deep);
  EXPECT_EQ(text, "array of 1 [[...]]");
  EXPECT_EQ(DescribeJson(Json::parse(R"({"a": 1, "b": [1, 2]})")), R"(object of 2 {"a": 1, "b": [...]})");
  // Long strings and long flat lists must be cut as well, since these texts end up inside error
  // messages.
  EXPECT_LE(DescribeJson(Json(std::string(1000, 'x'))).size(), 50u);
  EXPECT_LE(DescribeJson(Json(std::vector<int>(10000, 7))).size(), 100u);

  ReadContext ctx(engine, "t.json");
  try {
    float f = 0;
    FieldCodec<float>::Read(f, deep, ctx);
    FAIL();
  } catch (const ContentError& e) {
    // Reason() is the bare message, without file and place.
    EXPECT_EQ(e.Reason(), "expected a number, found array of 1 [[...]]");
  }
}

enum class Shade { Light, Dark };
// Registered with Light first, yet the error for an unknown value lists "Dark, Light": the message
// does not follow this order.
const bool shadeRegistered = RegisterEnum<Shade>({{"Light", Shade::Light}, {"Dark", Shade::Dark}});

struct Plain {
  bool Flag = false;
  int Count = 0;
  float Speed = 0.0f;
  std::string Label;
  Vec3 Offset{0.0f};
  Vec3i Cell{0, 0, 0};
  Rgba Tint{1.0f};
  Shade Look = Shade::Light;
  std::vector<int> Numbers;
};

const bool plainRegistered = RegisterStruct<Plain>("Plain", [](auto& type) {
  type.Field("Flag", &Plain::Flag)
      .Field("Count", &Plain::Count)
      .Field("Speed", &Plain::Speed)
      .Field("Label", &Plain::Label)
      .Field("Offset", &Plain::Offset)
      .Field("Cell", &Plain::Cell)
      .Field("Tint", &Plain::Tint)
      .Field("Look", &Plain::Look)
      .Field("Numbers", &Plain::Numbers);
});

TEST_F(FieldCodecTest, EveryKindOfFieldReadsAsWrittenAndAbsentFieldsKeepTheirDefaults) {
  ReadContext ctx(engine, "data/plain.json");
  Plain p;
  FieldCodec<Plain>::Read(p, Json::parse(R"({"Flag": true, "Count": -3, "Speed": 2.5, "Label": "hi",
    "Offset": [1, 2, 3], "Cell": [4, -5, 6], "Tint": "#ff000080", "Look": "Dark", "Numbers": [1, 2]})"),
                          ctx);
  EXPECT_TRUE(p.Flag);
  EXPECT_EQ(p.Count, -3);
  EXPECT_FLOAT_EQ(p.Speed, 2.5f);
  EXPECT_EQ(p.Label, "hi");
  EXPECT_EQ(p.Offset, Vec3(1, 2, 3));
  EXPECT_EQ(p.Cell, Vec3i(4, -5, 6));
  EXPECT_FLOAT_EQ(p.Tint.r, 1.0f);
  // The last two hex digits are alpha: 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(p.Tint.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(p.Look, Shade::Dark);
  EXPECT_EQ(p.Numbers, (std::vector<int>{1, 2}));
  Plain defaults;
  // An empty object is valid input: no field is required, and the defaults stay.
  FieldCodec<Plain>::Read(defaults, Json::parse("{}"), ctx);
  EXPECT_EQ(defaults.Count, 0);
  EXPECT_EQ(defaults.Look, Shade::Light);
}

TEST_F(FieldCodecTest, AValueOfTheWrongKindNamesItsPlaceAndWhatWasFound) {
  // `place` must match exactly, `reason` only has to occur in the message. An empty place means
  // the document's root, as when an array stands where the object should be.
  struct Case {
    const char* json;
    const char* place;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"Flag": 1})", "/Flag", "expected a boolean, found"},
      {R"({"Count": "three"})", "/Count", "expected an integer"},
      {R"({"Count": 1.5})", "/Count", "expected an integer, found number 1.5"},
      {R"({"Speed": "fast"})", "/Speed", "expected a number"},
      {R"({"Label": 3})", "/Label", "expected a string"},
      {R"({"Offset": [1, 2]})", "/Offset", "array of 3 numbers"},
      {R"({"Cell": [1, 2, 3.5]})", "/Cell/2", "expected an integer"},
      {R"({"Tint": "red"})", "/Tint", "expected a colour"},
      {R"({"Look": "Grey"})", "/Look", "unknown value string \"Grey\" (expected one of: Dark, Light)"},
      {R"({"Numbers": [1, "two"]})", "/Numbers/1", "expected an integer"},
      {R"({"Nope": 1})", "/Nope", "unknown field \"Nope\" of Plain"},
      {R"([1])", "", "expected an object"},
  };
  for (const Case& c : cases) {
    // A new context for each case, so that nothing of one failure can show up in the place of the
    // next.
    ReadContext ctx(engine, "data/plain.json");
    Plain p;
    try {
      FieldCodec<Plain>::Read(p, Json::parse(c.json), ctx);
      ADD_FAILURE() << c.json << " was read";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "data/plain.json");
      EXPECT_EQ(e.Place(), c.place) << c.json;
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << c.json << " gave: " << e.what();
    }
  }
}

TEST(LimitTest, TextsReadAsDesignersWriteThem) {
  // Two inclusive bounds print as a range, however they were built; one exclusive bound turns the
  // text into comparisons.
  EXPECT_EQ(Between(0, 31).Text(), "0..31");
  EXPECT_EQ(Above(0).Text(), "> 0");
  EXPECT_EQ(AtLeast(1).AtMost(65536).Text(), "1..65536");
  EXPECT_EQ(Above(0).AtMost(0.5).Text(), "> 0 and <= 0.5");
  EXPECT_EQ(AtLeast(0).Below(1).Text(), ">= 0 and < 1");
  // NaN is neither below 0 nor above 1, so a test for being outside the range would let it
  // through.
  EXPECT_FALSE(Between(0, 1).Accepts(std::nan("")));
}

}  // namespace
}  // namespace crumble::host
