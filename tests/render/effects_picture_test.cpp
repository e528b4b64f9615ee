// Effects in pictures: a picture just after a body's ground attack hit shows the slam burst around
// the body, drawn as cubes in one instanced draw call.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/fx/particle_system.h"
#include "host/render/render_host.h"
#include "host/render/render_options.h"
#include "render/render_test_support.h"
#include "scenario/body_scenario_fixture.h"

namespace crumble {
namespace {

using namespace crumble::testing;

class EffectsPicture : public ::testing::Test, public BodyScenario {
 protected:
  void SetUp() override {
    host::RenderOptions options;
    options.headless = false;
    options.offscreen = true;
    options.width = 240;
    options.height = 320;
    host::AttachRenderer(*engine, options);
    cameraObject->GetTransform().SetPosition(Vec3(0.0f, 1.6f, -2.6f));
    cameraObject->GetTransform().SetRotation(EulerDegrees(Vec3(25.0f, 0.0f, 0.0f)));
  }
  host::Image Draw() {
    host::RenderHost& host = host::RenderHostOf(*engine);
    host.DrawFrame();
    return host.GetRenderer()->ReadPixels();
  }
};

TEST_F(EffectsPicture, APictureJustAfterAHitShowsTheBurstAroundTheBody) {
  ASSERT_TRUE(host::RenderHostOf(*engine).HasGraphics());
  CharacterController* controller = Spawn("templates/body_player.json", Vec3(0.0f));
  RunFrames(1);  // the body takes its first stage before its first frame
  const VoxelCharacterData* stage = controller->Voxel()->Data();
  ASSERT_NE(stage, nullptr);
  // A wall of big voxels behind the body, its near face well within the body's authored reach.
  const float voxelSize = 0.5f;
  const float reach = stage->CharacterSize() * controller->AttackRadius;
  MakeStructure(*engine, Block({0, 0, 0}, {4, 4, 1}), voxelSize, Vec3(-0.75f, 0.25f, reach * 0.6f + voxelSize * 0.5f),
                2.0f);
  RunFrames(3);
  bool hit = false;
  controller->OnAttackPerformed.Subscribe([&](std::pair<AttackType, bool> a) { hit = a.second; });
  controller->PerformAttack(AttackType::GROUND);
  ASSERT_TRUE(hit);
  RunFrames(4);

  auto* slam = controller->GameObject().FindChild("Slam Fx")->GetComponent<host::ParticleSystem>();
  ASSERT_GT(slam->ParticleCount(), 0);
  host::Image withBurst = Draw();
  const host::FrameStats& stats = host::RenderHostOf(*engine).GetRenderer()->LastFrameStats();
  EXPECT_GT(stats.cubes, 0u);
  slam->Clear();
  host::Image without = Draw();

  // The burst's pixels: those that change when its particles go, near the body's foot.
  auto at = host::render_test::PixelOf(
      host::CameraView{camera->ViewMatrix(), camera->ProjectionMatrix(), cameraObject->GetTransform().Position()},
      controller->GetTransform().Position(), withBurst.width, withBurst.height);
  ASSERT_TRUE(at);
  int changed = 0, near = 0;
  for (int y = 0; y < withBurst.height; ++y)
    for (int x = 0; x < withBurst.width; ++x) {
      const host::Rgba8& a = withBurst.At(x, y);
      const host::Rgba8& b = without.At(x, y);
      if (std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g)) + std::abs(int(a.b) - int(b.b)) < 30) continue;
      ++changed;
      if (std::abs(x - at->first) < 60 && std::abs(y - at->second) < 60) ++near;
    }
  host::render_test::KeepPicture(withBurst, "slam_burst");
  EXPECT_GT(changed, 40) << "the burst is not in the picture";
  EXPECT_GT(near, changed * 3 / 4) << "the burst is not around the body";
}

}  // namespace
}  // namespace crumble
