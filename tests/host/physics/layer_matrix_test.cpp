// The layer matrix: layer names and the pairs of layers that never collide, read from content.
#include "host/physics/layer_matrix.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/content_error.h"

namespace crumble::host {
namespace {

TEST(PhysicsLayerMatrix, ReadsNamesAndIgnoredPairs) {
  // A name's place in the array is its layer number, and a pair may mix names with numbers.
  auto json = nlohmann::json::parse(R"({
    "layers": ["Default", "", "", "", "", "", "AttachedVoxels", "DetachedVoxels"],
    "ignoreCollisions": [["AttachedVoxels", "AttachedVoxels"], [7, "Default"]] })");
  LayerMatrix m = LayerMatrix::FromJson(json, "physics.json");
  EXPECT_EQ(m.NameToLayer("AttachedVoxels"), 6);
  EXPECT_EQ(m.LayerName(7), "DetachedVoxels");
  EXPECT_EQ(m.NameToLayer(""), -1);
  EXPECT_FALSE(m.Collides(6, 6));
  EXPECT_FALSE(m.Collides(0, 7));
  // The pair is listed once, as 7 with Default, yet must hold in both orders.
  EXPECT_FALSE(m.Collides(7, 0));
  EXPECT_TRUE(m.Collides(6, 7));
  EXPECT_EQ(m.CollisionMask(6), AllLayers & ~LayerBit(6));
  // Layer 31 is in no ignored pair, so its mask keeps every bit.
  EXPECT_EQ(m.CollisionMask(31), AllLayers);
}

// The place is the path to the offending element, counted from 0. In the pair of 0 and 32 the
// second entry is at fault, as layers end at 31. An unknown key such as "layer" is refused too, so
// a misspelling cannot pass silently.
TEST(PhysicsLayerMatrix, BadContentNamesThePlace) {
  struct Case {
    const char* json;
    const char* place;
  };
  const Case cases[] = {
      {R"({"layers": ["A", "A"]})", "/layers/1"},
      {R"({"layers": [3]})", "/layers/0"},
      {R"({"ignoreCollisions": [["Default", "Nope"]]})", "/ignoreCollisions/0/1"},
      {R"({"ignoreCollisions": [[0, 32]]})", "/ignoreCollisions/0/1"},
      {R"({"ignoreCollisions": [[0]]})", "/ignoreCollisions/0"},
      {R"({"layer": []})", "/layer"},
  };
  for (const Case& c : cases) {
    try {
      LayerMatrix::FromJson(nlohmann::json::parse(c.json), "physics.json");
      // Reached only when nothing was thrown; without it, accepted bad content would pass the
      // test.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.File(), "physics.json");
      EXPECT_EQ(e.Place(), c.place) << c.json;
    }
  }
  // One name more than the 32 layers there are.
  nlohmann::json tooMany = {{"layers", std::vector<std::string>(33, "")}};
  EXPECT_THROW(LayerMatrix::FromJson(tooMany, "physics.json"), ContentError);
}

// Both numbers lie just outside the valid range 0 to 31, one at each end, for the query and for
// the setter.
TEST(PhysicsLayerMatrix, LayersOutsideTheMatrixThrow) {
  LayerMatrix m;
  EXPECT_THROW(m.Collides(32, 0), std::out_of_range);
  EXPECT_THROW(m.SetCollides(-1, 0, false), std::out_of_range);
}

}  // namespace
}  // namespace crumble::host
