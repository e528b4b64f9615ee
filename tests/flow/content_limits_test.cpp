// The game's own components and stages refuse authored values outside their ranges when loaded,
// naming the file and the JSON place, instead of allocating, hanging or failing later in play.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "character/voxel_character_data.h"
#include "host/asset_store.h"
#include "host/content_error.h"
#include "host/engine.h"
#include "host/object_template.h"
#include "support/temp_folder.h"

namespace crumble {
namespace {

// The place must match the reported one exactly, while the reason only has to occur somewhere in
// the message.
struct ComponentCase {
  const char* component;  // {"type": ..., fields}
  const char* place;
  const char* reason;
};

TEST(ContentLimitsTest, ComponentFieldsOutsideTheirRangesAreRefusedAtLoad) {
  // Most rows break the range of one field. The others show where an error points: a bad array
  // element is named by its index, as in ConsumeTimeRange/1. Clip planes of 10 and 5 are wrong
  // only as a pair, so the component is named. 1e39 is beyond the largest float, about 3.4e38, and
  // is reported as out of range.
  const ComponentCase cases[] = {
      {R"({"type": "VoxelCharacter", "ScanBufferSize": 2147483647})", "/objects/0/components/0/ScanBufferSize",
       "must be 0..65536"},
      {R"({"type": "VoxelCharacter", "ScanBufferSize": -1})", "/objects/0/components/0/ScanBufferSize",
       "must be 0..65536"},
      {R"({"type": "VoxelCharacter", "ConsumeTimeRange": [0.1, -1]})", "/objects/0/components/0/ConsumeTimeRange/1",
       "must be 0..3600"},
      {R"({"type": "CharacterControllerAi", "AttackRadius": 1e39})", "/objects/0/components/0/AttackRadius",
       "out of range"},
      {R"({"type": "CharacterControllerPlayer", "AttackRadius": -2})", "/objects/0/components/0/AttackRadius",
       "must be 0..100"},
      {R"({"type": "Camera", "FieldOfView": 0})", "/objects/0/components/0/FieldOfView", "must be 1..179"},
      {R"({"type": "Camera", "FieldOfView": -30})", "/objects/0/components/0/FieldOfView", "must be 1..179"},
      {R"({"type": "Camera", "NearClipPlane": 10, "FarClipPlane": 5})", "/objects/0/components/0",
       "must be beyond NearClipPlane"},
      {R"({"type": "VoxelMesh", "voxelSize": 0})", "/objects/0/components/0/voxelSize", "must be > 0"},
      {R"({"type": "VoxelMesh", "voxelSize": -1})", "/objects/0/components/0/voxelSize", "must be > 0"},
      {R"({"type": "VoxelMeshCollider", "AttachedLayerIndex": 40})", "/objects/0/components/0/AttachedLayerIndex",
       "must be 0..31"},
      {R"({"type": "VoxelMeshCollider", "CollidersGenerationSteps": 0})",
       "/objects/0/components/0/CollidersGenerationSteps", "must be 1..1000"},
      {R"({"type": "FrustrumChecker", "UpdateFrequency": 0})", "/objects/0/components/0/UpdateFrequency",
       "must be > 0"},
      {R"({"type": "SphereCollider", "Radius": -1})", "/objects/0/components/0/Radius", "must be 0..100000"},
      {R"({"type": "RigidBody", "Mass": 0})", "/objects/0/components/0/Mass", "must be > 0"},
  };
  for (const ComponentCase& c : cases) {
    SCOPED_TRACE(c.component);
    host::Engine engine;
    engine.CreateScene("s");
    std::string text = std::string(R"({"objects": [{"components": [)") + c.component + "]}]}";
    try {
      // The JSON is parsed from memory, and the path is handed over so that the error can name it.
      host::BuildObjects(engine, host::Json::parse(text), "templates/body.json", engine.ActiveScene(), nullptr);
      // Reached only when nothing was thrown. An exception of another type is not caught below and
      // fails the test too.
      ADD_FAILURE() << "expected a content error";
    } catch (const host::ContentError& e) {
      EXPECT_EQ(e.File(), "templates/body.json");
      EXPECT_EQ(e.Place(), c.place);
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(ContentLimitsTest, DeepNestingInATemplateFieldIsRefusedNotACrash) {
  testing::TempFolder content;
  // The brackets are balanced, so the text is well-formed JSON and only its depth of 100000 can be
  // the reason for the refusal. The two files put the nesting in different places, a component's
  // field and an object's layer.
  content.Write("templates/deep.json",
                R"({"objects": [{"components": [{"type": "CharacterControllerAi", "AttackRadius": )" +
                    std::string(100000, '[') + std::string(100000, ']') + "}]}]}");
  content.Write("templates/layer.json",
                R"({"objects": [{"layer": )" + std::string(100000, '[') + std::string(100000, ']') + "}]}");
  host::EngineOptions options;
  options.contentRoot = content.Path();
  host::Engine engine(options);
  for (const char* path : {"templates/deep.json", "templates/layer.json"}) {
    try {
      host::Instantiate(path);
      ADD_FAILURE() << path;
    } catch (const host::ContentError& e) {
      EXPECT_EQ(e.File(), path);
      EXPECT_NE(e.Reason().find("nest deeper than"), std::string::npos) << e.what();
    }
  }
}

class StageLimitsTest : public ::testing::Test {
 protected:
  /// The authored first stage with one field replaced by `value` (raw JSON).
  std::string StageWith(const std::string& field, const std::string& value) {
    // Starting from the real stage keeps all the other fields valid, so an error can be traced to
    // the one that was replaced.
    std::ifstream in(std::string(CRUMBLE_CONTENT_DIR) + "/stages/body_stage_0.json");
    std::stringstream text;
    text << in.rdbuf();
    host::Json json = host::Json::parse(text.str());
    // The value is parsed as JSON, so numbers and arrays can be passed alike, and a string would
    // have to bring its own quotes.
    json[field] = host::Json::parse(value);
    return json.dump();
  }
  // Returns the error's full text, or an empty string when the stage loads. Every call overwrites
  // the same file and loads it with a new engine, so a stage loaded by an earlier call cannot be
  // returned.
  std::string LoadError(const std::string& text) {
    content.Write("stages/stage.json", text);
    host::EngineOptions options;
    options.contentRoot = content.Path();
    host::Engine engine(options);
    try {
      engine.Assets().Load<VoxelCharacterData>("stages/stage.json");
      return "";
    } catch (const host::ContentError& e) {
      return e.what();
    }
  }
  testing::TempFolder content;
};

TEST_F(StageLimitsTest, SizesOutsideTheirRangesAndStaleSlotsNameTheStage) {
  // This is the control: a stage that went through the same replacing and writing loads without
  // error, so the errors below come from the changed values.
  EXPECT_EQ(LoadError(StageWith("VoxelsSizePower", "0")), "") << "the authored stage loads";
  struct Case {
    const char* field;
    const char* value;
    const char* message;
  };
  // The first four values break a field's own range. The last three pass those checks and fail on
  // the layout. The slot counts fit a shell one voxel thick: 4³ - 2³ = 56 and 18³ - 16³ = 1736. A
  // power of 30 is in range and still gives no shell.
  const Case cases[] = {
      {"CharacterSizePower", "40", "stages/stage.json: /CharacterSizePower: must be 0..30, found 40"},
      {"CharacterSizePower", "-1", "stages/stage.json: /CharacterSizePower: must be 0..30, found -1"},
      {"VoxelInitialSize", "0", "stages/stage.json: /VoxelInitialSize: must be > 0"},
      {"InitialSize", "-0.25", "stages/stage.json: /InitialSize: must be > 0"},
      // In range, but the stored slots were laid out for other sizes.
      {"CharacterSizePower", "3",
       "stages/stage.json: Voxels (56 slots) are not the layout of this stage's sizes (1736 slots)"},
      {"CharacterSizePower", "30", "stages/stage.json: the stage's sizes lay out no shell"},
      {"Voxels", "[{\"GridPosition\": [0, 0, 0]}]", "stages/stage.json: Voxels (1 slots)"},
  };
  for (const Case& c : cases) {
    std::string error = LoadError(StageWith(c.field, c.value));
    // The expected text may be just the beginning of the real message, as in the row with one
    // slot.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.field << " " << c.value << " gave: " << error;
  }
}

TEST_F(StageLimitsTest, SlotsInAnotherOrderAreStale) {
  host::Json json = host::Json::parse(StageWith("VoxelsSizePower", "0"));
  // The number of slots stays right and only two of them change places, so this stage is refused
  // only if the positions are compared in order as well as counted.
  std::swap(json["Voxels"][0], json["Voxels"][1]);
  EXPECT_NE(LoadError(json.dump()).find("are not the layout"), std::string::npos);
}

}  // namespace
}  // namespace crumble
