#include <gtest/gtest.h>

#include "character/body_test_fixture.h"
#include "control/character_trigger_sizer.h"
#include "host/content_error.h"
#include "host/object_template.h"
#include "host/physics/sphere_collider.h"

namespace crumble {
namespace {

// A sensing sphere inside the body, with no references authored: the sizer finds the sphere beside
// it and the body above it, and keeps the radius at the factor times the body's size at each stage.
TEST(CharacterTriggerSizerTest, ASphereInsideTheBodyFollowsItsSizeFromStageToStage) {
  host::Engine engine;
  testing::BodyParts b = testing::MakeBody(engine, {testing::MakeStage(0, 0), testing::MakeStage(2, 1)});
  b.root->SetActive(false);
  host::SceneObject* sensor = engine.CreateObject("Sensor", &b.body->GameObject());
  auto* sphere = sensor->AddComponent<host::SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(0.01f);
  auto* sizer = sensor->AddComponent<CharacterTriggerSizer>();
  sizer->RadiusFactor = 3.0f;
  b.root->SetActive(true);
  engine.RunFrame();
  EXPECT_EQ(sizer->Character.Get(), b.body);
  EXPECT_EQ(sizer->Sphere.Get(), sphere);
  float first = b.body->Data()->CharacterSize();
  EXPECT_FLOAT_EQ(sphere->Radius(), first * 3.0f);
  b.body->Evolve();
  EXPECT_GT(b.body->Data()->CharacterSize(), first);
  EXPECT_FLOAT_EQ(sphere->Radius(), b.body->Data()->CharacterSize() * 3.0f) << "in the frame of the evolution";
  engine.RunFrame();  // the old stage's flight mesh goes at the end of a frame
}

// Away from any body the sizer has nothing to follow: the sphere keeps its authored radius.
TEST(CharacterTriggerSizerTest, WithoutABodyTheSphereKeepsItsRadius) {
  host::Engine engine;
  host::SceneObject* sensor = engine.CreateObject("Sensor");
  auto* sphere = sensor->AddComponent<host::SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(0.7f);
  sensor->AddComponent<CharacterTriggerSizer>();
  engine.RunFrame();
  EXPECT_FLOAT_EQ(sphere->Radius(), 0.7f);
}

// A factor that would shrink the sphere to nothing, or blow it up past any level, is refused when
// the template loads, naming the file and the place.
TEST(CharacterTriggerSizerTest, AFactorOutsideItsRangeIsRefusedAtLoad) {
  for (const char* factor : {"0", "-2", "1000"}) {
    SCOPED_TRACE(factor);
    host::Engine engine;
    engine.CreateScene("s");
    std::string text =
        std::string(R"({"objects": [{"components": [{"type": "CharacterTriggerSizer", "RadiusFactor": )") + factor +
        "}]}]}";
    try {
      host::BuildObjects(engine, host::Json::parse(text), "templates/body.json", engine.ActiveScene(), nullptr);
      ADD_FAILURE() << "expected a content error";
    } catch (const host::ContentError& e) {
      EXPECT_EQ(e.File(), "templates/body.json");
      EXPECT_EQ(e.Place(), "/objects/0/components/0/RadiusFactor");
      EXPECT_NE(e.Reason().find("must be 0.1..100"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace crumble
