/*
 * Checks that a component on the body's root kills its target once the object's height is strictly
 * below -3, that more frames below cause no second death, and that a missing target is harmless.
 */
#include <gtest/gtest.h>

#include "character/body_test_fixture.h"
#include "physics/fall_auto_destroy.h"

namespace crumble {
namespace {

TEST(FallAutoDestroyTest, KillsTheTargetOnlyStrictlyBelowTheFloor) {
  host::Engine engine;
  auto b = testing::MakeBody(engine, {testing::MakeStage(0, 0)});
  auto* fall = b.root->AddComponent<FallAutoDestroy>();
  fall->Target.Reset(b.controller);
  b.root->GetTransform().SetPosition(Vec3(0.0f, -3.0f, 0.0f));
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  EXPECT_FALSE(b.body->IsDestroyed()) << "exactly at -3 the body lives";
  b.root->GetTransform().SetPosition(Vec3(0.0f, -3.01f, 0.0f));
  engine.RunFrame();
  EXPECT_TRUE(b.body->IsDestroyed()) << "killed in the frame it is below";
  // Subscribed after the body is already destroyed, so the single death counted here shows that
  // OnDeath is raised in a later frame than the kill.
  int deaths = 0;
  b.controller->OnDeath.Subscribe([&](CharacterController*) { ++deaths; });
  for (int i = 0; i < 5; ++i) engine.RunFrame();
  EXPECT_EQ(deaths, 1) << "later kills while below are ignored";

  host::SceneObject* orphan = engine.CreateObject("No target");
  orphan->AddComponent<FallAutoDestroy>();
  orphan->GetTransform().SetPosition(Vec3(0.0f, -10.0f, 0.0f));
  engine.RunFrame();  // nothing to kill, nothing fails
}

}  // namespace
}  // namespace crumble
