// The registry of navigation points: which map serves, the order points are listed in, and when a
// structure's point withdraws.
#include "ai/level_navigation_map.h"

#include <gtest/gtest.h>

#include "ai/level_voxel_mesh_point.h"
#include "ai/simple_navigation_point.h"
#include "character/body_test_fixture.h"
#include "host/engine.h"

namespace crumble {
namespace {

// One engine per test, with the pool made before any object. Each map and point gets an object of
// its own, so a test can destroy one without touching the others.
struct PointsRun {
  host::Engine engine;
  PointsRun() { testing::MakePool(engine); }
  LevelNavigationMap* Map() { return engine.CreateObject("Map")->AddComponent<LevelNavigationMap>(); }
  SimpleNavigationPoint* Point() { return engine.CreateObject("Point")->AddComponent<SimpleNavigationPoint>(); }
};

TEST(LevelNavigationMap, TheFirstMapServesAndASecondOnesDestructionLeavesIt) {
  PointsRun run;
  LevelNavigationMap* first = run.Map();
  LevelNavigationMap* second = run.Map();
  EXPECT_EQ(LevelNavigationMap::Instance(), first);
  run.engine.Destroy(&second->GameObject());
  // The registry is checked only after a frame, so that the destruction has had its chance to take
  // effect.
  run.engine.RunFrame();
  EXPECT_EQ(LevelNavigationMap::Instance(), first);
  run.engine.Destroy(&first->GameObject());
  run.engine.RunFrame();
  EXPECT_EQ(LevelNavigationMap::Instance(), nullptr);
  LevelNavigationMap* third = run.Map();
  EXPECT_EQ(LevelNavigationMap::Instance(), third) << "a map made after the last one went serves";
}

TEST(LevelNavigationMap, SimplePointsFollowTheirEnabledStateAndReenabledOnesGoLast) {
  PointsRun run;
  LevelNavigationMap* map = run.Map();
  SimpleNavigationPoint* a = run.Point();
  SimpleNavigationPoint* b = run.Point();
  ASSERT_EQ(map->Points(), (std::vector<LevelNavigationPoint*>{a, b}));
  a->SetEnabled(false);
  EXPECT_EQ(map->Points(), (std::vector<LevelNavigationPoint*>{b}));
  a->Unregister();  // not registered: nothing changes
  EXPECT_EQ(map->Points(), (std::vector<LevelNavigationPoint*>{b}));
  a->SetEnabled(true);
  EXPECT_EQ(map->Points(), (std::vector<LevelNavigationPoint*>{b, a}));
  b->Register();
  EXPECT_EQ(map->Points(), (std::vector<LevelNavigationPoint*>{b, a, b})) << "registered twice, listed twice";
  // At this moment b stands in the list twice, so its destruction has to take out both entries and
  // not just the first one found.
  run.engine.Destroy(&b->GameObject());
  run.engine.RunFrame();
  EXPECT_EQ(map->Points(), (std::vector<LevelNavigationPoint*>{a})) << "a destroyed point leaves no dangling entry";
}

TEST(LevelVoxelMeshPoint, WithdrawsOnceMoreThanTheThresholdIsDetached) {
  PointsRun run;
  LevelNavigationMap* map = run.Map();
  // 100 voxels: 10 × 10 × 1.
  testing::TestStructure s =
      testing::MakeStructure(run.engine, testing::Block({0, 0, 0}, {10, 1, 10}), 0.1f, Vec3(0.0f));
  auto* point = s.builder->GameObject().AddComponent<LevelVoxelMeshPoint>();
  run.engine.RunFrame();
  // With 100 voxels at the start, each detached voxel moves the detached share by exactly 0.01,
  // which the steps below count on.
  ASSERT_EQ(s.builder->InitialVoxelsCount(), 100);
  ASSERT_EQ(point->Target.Get(), s.builder) << "the collider on the same object by default";
  ASSERT_EQ(map->Points().size(), 1u);
  std::vector<Vec3i> voxels = testing::Block({0, 0, 0}, {10, 1, 10});
  // Detaches voxels[from, to). The end is exclusive, so the calls 0 to 90, 90 to 91 and 91 to 92
  // follow on from each other and no voxel is detached twice.
  auto remove = [&](size_t from, size_t to) {
    s.builder->DetachVoxels(std::vector<Vec3i>(voxels.begin() + ptrdiff_t(from), voxels.begin() + ptrdiff_t(to)),
                            nullptr, 1.0f, [](Vec3i) { return true; });
  };
  remove(0, 90);
  EXPECT_EQ(s.builder->DetachedVoxelsCount(), 90);
  EXPECT_EQ(map->Points().size(), 1u) << "0.9 is not more than 0.9";
  // The share is now 91 / 100 = 0.91, the first value above the threshold.
  remove(90, 91);
  EXPECT_TRUE(map->Points().empty());
  // A further loss after the point has withdrawn must neither list it again nor fail on a point
  // that is already gone.
  remove(91, 92);
  EXPECT_TRUE(map->Points().empty());
}

TEST(LevelVoxelMeshPoint, WithoutAMapNothingRegistersAndAnEmptyStructureKeepsItsPoint) {
  PointsRun run;
  testing::TestStructure s = testing::MakeStructure(run.engine, {}, 0.1f, Vec3(0.0f));
  s.builder->GameObject().AddComponent<LevelVoxelMeshPoint>();
  run.engine.RunFrame();  // registers while no map exists: not listed, no crash
  // The map arrives after the point has had its first frame, and points that came before it are
  // not picked up afterwards.
  LevelNavigationMap* map = run.Map();
  EXPECT_TRUE(map->Points().empty());
  auto* later = run.engine.CreateObject("Later")->AddComponent<LevelVoxelMeshPoint>();
  // This object has no structure of its own to default to, so the target is set by hand, before
  // the frame in which the point registers.
  later->Target.Reset(s.builder);
  run.engine.RunFrame();
  ASSERT_EQ(map->Points().size(), 1u);
  s.builder->DetachVoxels({}, nullptr, 1.0f, {});  // 0 / 0: stays
  EXPECT_EQ(map->Points().size(), 1u);
}

}  // namespace
}  // namespace crumble
