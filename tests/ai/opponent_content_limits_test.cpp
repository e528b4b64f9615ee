// An opponent's authored navigation and control values are refused at load when out of range,
// naming the file and the JSON place, instead of being clamped (or misbehaving) in play.
#include <gtest/gtest.h>

#include <string>

#include "host/content_error.h"
#include "host/engine.h"
#include "host/object_template.h"

namespace crumble {
namespace {

// Each case wraps one component in a template of one object and loads it. The file and the place
// must match exactly, while the reason needs only to contain the expected text, so a row may quote
// just the telling part of a message.
TEST(OpponentContentLimits, NavigationAndControlFieldsOutsideTheirRangesAreRefusedAtLoad) {
  // An empty place means that the component as a whole is refused, because no single field is at
  // fault.
  struct Case {
    const char* component;  // {"type": ..., fields}
    const char* place;      // below /objects/0/components/0
    const char* reason;
  };
  // Most rows break the range of one field. The surface of 10000 × 10000 is different: each side
  // is within its own limit and only the two together are too much. The two byte rows work the
  // same way: a radius of 10 at cells of 0.05 is 200 cells, above 127, and a height of 10 at cells
  // of 0.01 is 1000, above 255.
  const Case cases[] = {
      {R"({"type": "NavMeshAgent", "Speed": -1})", "/Speed", "must be 0..1000"},
      {R"({"type": "NavMeshAgent", "AngularSpeed": 1e6})", "/AngularSpeed", "must be 0..100000"},
      {R"({"type": "NavMeshAgent", "Acceleration": -0.5})", "/Acceleration", "must be 0..10000"},
      {R"({"type": "NavMeshAgent", "Radius": 5})", "/Radius", "must be 0..4"},
      {R"({"type": "NavMeshAgent", "Height": 0})", "/Height", "must be > 0 and <= 1000"},
      {R"({"type": "NavMeshSurface", "Size": [10, 0, 10]})", "/Size/1", "must be > 0 and <= 10000"},
      {R"({"type": "NavMeshSurface", "Size": [10, 3, -10]})", "/Size/2", "must be > 0"},
      {R"({"type": "NavMeshSurface", "Size": [10000, 3, 10000]})", "", "more than 16384"},
      {R"({"type": "NavMeshSurface", "Build": {"CellSize": 0}})", "/Build/CellSize", "must be 0.01..1"},
      {R"({"type": "NavMeshSurface", "Build": {"CellHeight": 2}})", "/Build/CellHeight", "must be 0.005..1"},
      {R"({"type": "NavMeshSurface", "Build": {"AgentHeight": 0}})", "/Build/AgentHeight", "must be > 0"},
      {R"({"type": "NavMeshSurface", "Build": {"AgentRadius": -0.1}})", "/Build/AgentRadius", "must be 0..100"},
      {R"({"type": "NavMeshSurface", "Build": {"AgentMaxClimb": -1}})", "/Build/AgentMaxClimb", "must be 0..100"},
      {R"({"type": "NavMeshSurface", "Build": {"AgentMaxSlope": 91}})", "/Build/AgentMaxSlope", "must be 0..90"},
      {R"({"type": "NavMeshSurface", "Build": {"TileSize": 4}})", "/Build/TileSize", "must be 8..1024"},
      {R"({"type": "NavMeshSurface", "Build": {"TileSize": 2.5}})", "/Build/TileSize", "expected an integer"},
      {R"({"type": "NavMeshSurface", "Build": {"MaxEdgeLength": -1}})", "/Build/MaxEdgeLength", "must be 0..1000"},
      {R"({"type": "NavMeshSurface", "Build": {"MinRegionSize": 1001}})", "/Build/MinRegionSize", "must be 0..1000"},
      // Within their own ranges, but Recast keeps these counts of cells in a byte.
      {R"({"type": "NavMeshSurface", "Build": {"AgentRadius": 10, "CellSize": 0.05}})", "/Build", "at most 127 cells"},
      {R"({"type": "NavMeshSurface", "Build": {"AgentHeight": 10, "CellHeight": 0.01}})", "/Build",
       "at most 255 cells"},
      {R"({"type": "LevelVoxelMeshPoint", "UnregisterTreshold": 1.5})", "/UnregisterTreshold", "must be 0..1"},
      {R"({"type": "LevelVoxelMeshPoint", "UnregisterTreshold": -0.1})", "/UnregisterTreshold", "must be 0..1"},
      {R"({"type": "SimpleNavigationPoint", "Radius": 1})", "/Radius", "unknown field"},
      {R"({"type": "CharacterControllerAi", "AttackStopDuration": -1})", "/AttackStopDuration", "must be 0..3600"},
      {R"({"type": "CharacterControllerAi", "AttackRadius": 101})", "/AttackRadius", "must be 0..100"},
  };
  for (const Case& c : cases) {
    // All cases share the same checks, so the trace is what tells which component a failure
    // belongs to.
    SCOPED_TRACE(c.component);
    // A new engine for each case keeps whatever a refused load leaves behind out of the next one.
    host::Engine engine;
    engine.CreateScene("s");
    std::string text = std::string(R"({"objects": [{"components": [)") + c.component + "]}]}";
    try {
      host::BuildObjects(engine, host::Json::parse(text), "templates/opponent.json", engine.ActiveScene(), nullptr);
      // Reached only when the load threw nothing. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "expected a content error";
    } catch (const host::ContentError& e) {
      EXPECT_EQ(e.File(), "templates/opponent.json");
      EXPECT_EQ(e.Place(), std::string("/objects/0/components/0") + c.place);
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

// The counterpart of the refusals: values at the very end of a range must pass. Radius 4,
// threshold 1 and stop duration 0 each sit on a limit. The build values stay far below the byte
// limits, with 0.1 / 0.05 = 2 cells of radius and 0.25 / 0.025 = 10 cells of height.
TEST(OpponentContentLimits, TheGamesOwnOpponentAndNavigationValuesLoad) {
  host::Engine engine;
  engine.CreateScene("s");
  const char* text = R"({"objects": [{"components": [
      {"type": "NavMeshAgent", "Speed": 0.9, "AngularSpeed": 360, "Acceleration": 6, "Radius": 4, "Height": 0.25},
      {"type": "NavMeshSurface", "Size": [14, 3, 14],
       "Build": {"CellSize": 0.05, "CellHeight": 0.025, "AgentHeight": 0.25, "AgentRadius": 0.1, "TileSize": 48}},
      {"type": "LevelVoxelMeshPoint", "UnregisterTreshold": 1},
      {"type": "CharacterControllerAi", "AttackStopDuration": 0}]}]})";
  EXPECT_NO_THROW(
      host::BuildObjects(engine, host::Json::parse(text), "templates/opponent.json", engine.ActiveScene(), nullptr));
}

}  // namespace
}  // namespace crumble
