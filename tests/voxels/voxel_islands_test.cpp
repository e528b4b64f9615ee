#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "host/collection_pools.h"
#include "voxels/voxel_mesh.h"
#include "voxels/voxel_test_support.h"

namespace crumble {
namespace {

using voxel_test::Block;
using voxel_test::MakeAsset;
using voxel_test::MeshRig;

struct RoutineHost : host::Component {};

/// A search on a mesh, started on an object of its own; records every pass's report.
struct Search {
  Search(MeshRig& rig, const std::function<void(std::vector<Vec3i>&)>& react = {}) : rig(rig) {
    host = rig.engine.CreateObject("destruction")->AddComponent<RoutineHost>();
    handle = host->StartRoutine(rig.mesh->GetVoxelIslands(
        [this, react](std::vector<Vec3i>& items) {
          reports.push_back(items);
          reportFrames.push_back(frame + 1);  // the frame being run, counted from 1
          if (react) react(items);
        },
        [this] { passStartFrames.push_back(frame + 1); }));
  }
  /// Runs frames until the search ends (or `limit` frames passed); returns the frames run.
  int RunToEnd(int limit = 200) {
    while (handle.IsRunning() && frame < limit) {
      rig.engine.RunFrame();
      ++frame;
    }
    return frame;
  }

  MeshRig& rig;
  RoutineHost* host = nullptr;
  host::RoutineHandle handle;
  std::vector<std::vector<Vec3i>> reports;
  std::vector<int> reportFrames;
  std::vector<int> passStartFrames;
  int frame = 0;
};

std::shared_ptr<VoxelMeshAsset> WithDurability(std::shared_ptr<VoxelMeshAsset> asset, float durability) {
  asset->Durability = durability;
  return asset;
}

/// One pass of the search written plainly, with an insertion-ordered map and sets: what the
/// search must report on a mesh that does not change while it runs.
std::vector<Vec3i> PlainIslandSearch(const VoxelMeshAsset& asset, float voxelSize) {
  tsl::ordered_map<Vec3i, float> distance;
  for (const auto& [v, data] : asset.GetVoxelData()) distance.insert_or_assign(v, 100000.0f);
  BoxInt bounds = asset.Bounds();
  tsl::ordered_set<Vec3i> frontline, next, visited;
  for (int x = bounds.min.x; x <= bounds.Max().x; ++x)
    for (int z = bounds.min.z; z <= bounds.Max().z; ++z)
      if (Vec3i v(x, bounds.min.y, z); distance.contains(v)) {
        frontline.insert(v);
        distance[v] = 0.0f;
      }
  while (!frontline.empty()) {
    for (const Vec3i& p : frontline) {
      float d = distance.at(p);
      float k = asset.GetVoxelData().at(p).SideDurability;
      for (const VoxelSideInfo& side : VoxelMesh::sides) {
        Vec3i n = p + side.Normal;
        auto it = distance.find(n);
        if (visited.contains(n) || it == distance.end()) continue;
        float c = d + (side.IsSide ? side.DistanceCost / k : side.DistanceCost);
        if (it->second > c) {
          it.value() = c;
          next.insert(n);
        }
      }
      visited.insert(p);
    }
    frontline.clear();
    std::swap(frontline, next);
  }
  std::vector<Vec3i> reported;
  for (const auto& [v, cost] : distance)
    if (cost >= asset.Durability / voxelSize) reported.push_back(v);
  return reported;
}

// Random porous fills away from the origin, with mixed side durabilities and in shuffled order:
// the search reports what the plain search does, in the same order.
TEST(VoxelIslandsTest, ReportsWhatAPlainSearchReportsInItsOrder) {
  std::mt19937 random(15);
  size_t somethingReported = 0, somethingKept = 0;
  for (float durability : {0.3f, 1.0f, 4.0f}) {
    std::vector<Vec3i> voxels;
    for (Vec3i v : Block({-7, 3, 5}, {11, 9, 10}))
      if (random() % 100 < 62) voxels.push_back(v);
    std::shuffle(voxels.begin(), voxels.end(), random);
    auto asset = WithDurability(MakeAsset(voxels), durability);
    for (auto it = asset->GetVoxelData().begin(); it != asset->GetVoxelData().end(); ++it)
      it.value().SideDurability = 0.5f + float(random() % 4) * 0.5f;
    std::vector<Vec3i> expected = PlainIslandSearch(*asset, 0.1f);
    MeshRig rig(asset);
    Search search(rig);
    search.RunToEnd(400);
    ASSERT_FALSE(search.reports.empty());
    EXPECT_EQ(search.reports[0], expected) << "durability " << durability;
    somethingReported += expected.empty() ? 0 : 1;
    somethingKept += expected.size() < voxels.size() ? 1 : 0;
  }
  EXPECT_GT(somethingReported, 0u);
  EXPECT_GT(somethingKept, 0u);
}

TEST(VoxelIslandsTest, AStructureOnTheGroundReportsNothingAndEnds) {
  MeshRig rig(WithDurability(MakeAsset(Block({0, 0, 0}, {4, 1, 3})), 35));
  Search search(rig);
  search.RunToEnd();
  EXPECT_FALSE(search.handle.IsRunning());
  ASSERT_EQ(search.reports.size(), 1u);
  EXPECT_TRUE(search.reports[0].empty());
  // The map as it starts, the ground in the first frame, its one layer in the second, the report
  // in the third.
  EXPECT_EQ(search.reportFrames[0], 3);
}

TEST(VoxelIslandsTest, AnArmTooLongForItsDurabilityBreaksWhereTheCostReachesIt) {
  // Durability 25 over voxel size 0.25: voxels at cost 100 or more go. A column four high carries
  // an arm whose j-th voxel costs 0.05 × 4 + 10 × j.
  std::vector<Vec3i> voxels = Block({0, 0, 0}, {1, 5, 1});
  for (int j = 1; j <= 12; ++j) voxels.push_back({j, 4, 0});
  MeshRig rig(WithDurability(MakeAsset(voxels), 25), 0.25f);
  Search search(rig, [&](std::vector<Vec3i>& items) {
    for (Vec3i v : items) rig.mesh->DeleteVoxel(v);
  });
  search.RunToEnd();
  ASSERT_EQ(search.reports.size(), 2u) << "the knocked-loose voxels changed the mesh: one more pass";
  EXPECT_EQ(search.reports[0], (std::vector<Vec3i>{{10, 4, 0}, {11, 4, 0}, {12, 4, 0}}));
  EXPECT_TRUE(search.reports[1].empty());
  EXPECT_TRUE(rig.mesh->HasVoxel({9, 4, 0}));
}

TEST(VoxelIslandsTest, DurableSidesCarryFurther) {
  // A post on one ground voxel carries an arm; the post and the first two arm voxels have sides of
  // durability 2, so steps out of them cost 5 instead of 10.
  auto asset = MakeAsset({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}});
  asset->Durability = 2.5f;  // voxel size 0.1: target 25
  for (Vec3i v : {Vec3i(0, 1, 0), Vec3i(1, 1, 0), Vec3i(2, 1, 0)}) asset->GetVoxelData()[v].SideDurability = 2.0f;
  MeshRig rig(asset);
  Search search(rig);
  search.RunToEnd(20);
  // Costs 0.05, 5.05, 10.05, 15.05 and 25.05: only the last is at or above 25.
  ASSERT_FALSE(search.reports.empty());
  EXPECT_EQ(search.reports[0], (std::vector<Vec3i>{{4, 1, 0}}));
}

TEST(VoxelIslandsTest, WithoutGroundEverythingIsReportedUnlessTheThresholdIsAboveUnreached) {
  for (float durability : {35.0f, 20000.0f}) {  // targets 350 and 200000
    SCOPED_TRACE(durability);
    MeshRig rig(WithDurability(MakeAsset(Block({0, 0, 0}, {2, 3, 1})), durability));
    for (Vec3i v : Block({0, 0, 0}, {2, 1, 1})) rig.mesh->DeleteVoxel(v);
    Search search(rig);
    search.RunToEnd(40);
    ASSERT_FALSE(search.reports.empty());
    EXPECT_EQ(search.reports[0].size(), durability < 10000 ? 4u : 0u);
    // A pass that reports leads to another; one that reports nothing on an unchanged mesh ends it.
    EXPECT_EQ(search.handle.IsRunning(), durability < 10000);
  }
}

TEST(VoxelIslandsTest, ZeroDurabilityReportsEveryVoxelIncludingTheGround) {
  MeshRig rig(WithDurability(MakeAsset(Block({0, 0, 0}, {2, 2, 1})), 0));
  Search search(rig);
  search.RunToEnd(10);
  ASSERT_FALSE(search.reports.empty());
  EXPECT_EQ(search.reports[0], Block({0, 0, 0}, {2, 2, 1})) << "all of them, in the asset's order";
}

TEST(VoxelIslandsTest, AVoxelDeletedDuringTheFloodIsNotReportedAndTheSearchRunsAgain) {
  std::vector<Vec3i> voxels = Block({0, 0, 0}, {1, 6, 1});
  voxels.push_back({5, 3, 0});  // floating: it would be reported
  MeshRig rig(WithDurability(MakeAsset(voxels), 35));
  Search search(rig);
  while (search.frame < 3) {
    rig.engine.RunFrame();
    ++search.frame;
  }
  ASSERT_TRUE(search.reports.empty()) << "still flooding";
  rig.mesh->DeleteVoxel({5, 3, 0});  // another attack takes it meanwhile
  search.RunToEnd();
  ASSERT_EQ(search.reports.size(), 2u) << "the mesh changed during the first pass: one more";
  EXPECT_TRUE(search.reports[0].empty());
  EXPECT_TRUE(search.reports[1].empty());
  EXPECT_FALSE(search.handle.IsRunning());
}

TEST(VoxelIslandsTest, ADetachedVoxelCarriesNoFlood) {
  // Two columns joined at the top through (1,3,0); the right one stands on nothing.
  std::vector<Vec3i> voxels = Block({0, 0, 0}, {1, 4, 1});
  voxels.push_back({1, 3, 0});
  for (int y = 1; y <= 3; ++y) voxels.push_back({2, y, 0});
  MeshRig rig(WithDurability(MakeAsset(voxels), 35));
  {
    Search connected(rig);
    connected.RunToEnd();
    ASSERT_EQ(connected.reports.size(), 1u);
    EXPECT_TRUE(connected.reports[0].empty());
  }
  rig.mesh->DetachVoxel({1, 3, 0});
  Search separated(rig);
  separated.RunToEnd(40);
  ASSERT_FALSE(separated.reports.empty());
  EXPECT_EQ(separated.reports[0], (std::vector<Vec3i>{{2, 1, 0}, {2, 2, 0}, {2, 3, 0}}));
}

TEST(VoxelIslandsTest, TheSearchStopsWithItsHostOrItsMeshAndReturnsWhatItBorrowed) {
  size_t pooledSets = host::HashSetPool<Vec3i>::PooledCount();
  {
    MeshRig rig(WithDurability(MakeAsset(Block({0, 0, 0}, {1, 8, 1})), 35));
    Search search(rig);
    rig.engine.RunFrame();
    rig.engine.RunFrame();
    search.host->GameObject().SetActive(false);
    EXPECT_FALSE(search.handle.IsRunning());
    search.RunToEnd(20);
    EXPECT_TRUE(search.reports.empty()) << "no callback after the host went";
  }
  EXPECT_GE(host::HashSetPool<Vec3i>::PooledCount(), pooledSets) << "the stopped routine gave its sets back";
  {
    MeshRig rig(WithDurability(MakeAsset(Block({0, 0, 0}, {1, 8, 1})), 35));
    Search search(rig);
    rig.engine.RunFrame();
    rig.engine.Destroy(rig.object);
    search.RunToEnd(20);
    EXPECT_FALSE(search.handle.IsRunning());
    EXPECT_TRUE(search.reports.empty()) << "the mesh is gone: the search ends quietly";
  }
  {
    // A disabled mesh has let go of its marks: nothing it would report means anything now.
    std::vector<Vec3i> voxels = Block({0, 0, 0}, {1, 3, 1});
    voxels.push_back({4, 2, 0});
    MeshRig rig(WithDurability(MakeAsset(voxels), 35));
    Search search(rig);
    rig.engine.RunFrame();
    rig.object->SetActive(false);
    search.RunToEnd(20);
    EXPECT_FALSE(search.handle.IsRunning());
    EXPECT_TRUE(search.reports.empty()) << "the mesh was disposed: the search ends quietly";
  }
}

TEST(VoxelIslandsTest, SearchesRunSideBySide) {
  std::vector<Vec3i> voxels = Block({0, 0, 0}, {1, 3, 1});
  voxels.push_back({4, 2, 0});
  MeshRig rig(WithDurability(MakeAsset(voxels), 35));
  Search a(rig), b(rig);
  a.RunToEnd(30);
  b.RunToEnd(30);
  ASSERT_FALSE(a.reports.empty());
  ASSERT_FALSE(b.reports.empty());
  EXPECT_EQ(a.reports[0], b.reports[0]);
  EXPECT_EQ(a.reports[0], (std::vector<Vec3i>{{4, 2, 0}}));
}

TEST(VoxelIslandsTest, EachPassSaysWhenItHasReadTheMeshAndLeavesLaterEditsToTheNextPass) {
  // Two columns six high; the second's foot is cut just after the first pass has read the mesh.
  std::vector<Vec3i> voxels = Block({0, 0, 0}, {1, 6, 1});
  for (Vec3i v : Block({3, 0, 0}, {1, 6, 1})) voxels.push_back(v);
  MeshRig rig(WithDurability(MakeAsset(voxels), 35));
  Search search(rig, [&](std::vector<Vec3i>& items) {
    for (Vec3i v : items) rig.mesh->DeleteVoxel(v);
  });
  while (search.passStartFrames.empty() && search.frame < 10) {
    rig.engine.RunFrame();
    ++search.frame;
  }
  ASSERT_EQ(search.passStartFrames, std::vector<int>{1}) << "the map as it starts, the ground in the first frame";
  rig.mesh->DeleteVoxel({3, 0, 0});
  search.RunToEnd();
  ASSERT_EQ(search.reports.size(), 3u);
  EXPECT_TRUE(search.reports[0].empty()) << "the first pass had read the mesh before the cut";
  EXPECT_EQ(search.reports[1], Block({3, 1, 0}, {1, 5, 1})) << "the next pass finds what it cut off";
  EXPECT_TRUE(search.reports[2].empty());
  ASSERT_EQ(search.passStartFrames.size(), 3u) << "once per pass";
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_LT(search.passStartFrames[i], search.reportFrames[i]);
    if (i > 0) {
      EXPECT_GT(search.passStartFrames[i], search.reportFrames[i - 1]);
    }
  }
}

}  // namespace
}  // namespace crumble
