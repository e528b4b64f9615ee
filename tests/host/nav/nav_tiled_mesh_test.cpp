// The tiled navigation mesh with the real Recast build: paths bend around walls, and a wall taken
// away opens a path once the tiles it covered are rebuilt, spread over frames in short steps.
#include "host/nav/nav_tiled_mesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/nav/navigation.h"

namespace crumble::host {
namespace {

// A floor 8 × 8 around the origin with a wall across it at z = 0 from x = -4 to 3 (a way round at x > 3).
struct WallWorld {
  bool wallStands = true;
  NavBuildSettings settings;
  NavTiledMesh mesh;

  WallWorld() { settings.TileSize = 24; }
  void Collect(const NavBounds&, NavGeometry& out) const {
    out.AddBox(Mat4(1.0f), Vec3(-4.0f, -0.5f, -4.0f), Vec3(4.0f, 0.0f, 4.0f));
    if (wallStands) out.AddBox(Mat4(1.0f), Vec3(-4.0f, 0.0f, -0.1f), Vec3(3.0f, 1.0f, 0.1f));
  }
  bool Build() {
    return mesh.Build(settings, {Vec3(-4.0f, -1.0f, -4.0f), Vec3(4.0f, 2.0f, 4.0f)},
                      [this](const NavBounds& r, NavGeometry& out) { Collect(r, out); });
  }
  static float Length(const std::vector<Vec3>& corners) {
    float total = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
    return total;
  }
};

TEST(NavTiledMesh, PathGoesAroundAWallAndThroughItOnceTheTilesAreRebuilt) {
  WallWorld world;
  ASSERT_TRUE(world.Build());
  EXPECT_GT(world.mesh.TileCount(), 1);
  EXPECT_GT(world.mesh.PolygonCount(), 0);
  Vec3 from(-2.0f, 0.0f, -1.0f), to(-2.0f, 0.0f, 1.0f);
  std::vector<Vec3> corners;
  ASSERT_TRUE(world.mesh.FindPath(from, to, corners));
  // Round the wall's end at x = 3: at least 2 × (5 + 1) long.
  EXPECT_GT(WallWorld::Length(corners), 10.0f);
  for (const Vec3& c : corners) EXPECT_FALSE(c.x < 3.0f && std::abs(c.z) < 0.1f) << c.x << ", " << c.z;

  world.wallStands = false;
  world.mesh.MarkDirty({Vec3(-4.0f, 0.0f, -0.1f), Vec3(3.0f, 1.0f, 0.1f)});
  int pending = world.mesh.PendingTiles();
  EXPECT_GT(pending, 0);
  EXPECT_LT(pending, world.mesh.TileCount()) << "only the tiles along the wall are rebuilt";
  int frames = 0;
  while (world.mesh.PendingTiles() > 0 && frames < 1000) {
    world.mesh.RebuildDirtyTiles(Navigation::RebuildBudget);
    EXPECT_GE(world.mesh.LastRebuildSteps(), 1) << "every call goes on";
    ++frames;
  }
  EXPECT_EQ(world.mesh.PendingTiles(), 0);
  ASSERT_TRUE(world.mesh.FindPath(from, to, corners));
  EXPECT_LT(WallWorld::Length(corners), 2.5f);
}

TEST(NavTiledMesh, ATileKeepsItsOldVersionUntilItsRebuildIsDoneAndAChangeMidwayBuildsItAgain) {
  WallWorld world;
  ASSERT_TRUE(world.Build());
  // Near the wall's far end (x = -4), in the first of the tiles along it.
  Vec3 from(-3.5f, 0.0f, -1.0f), to(-3.5f, 0.0f, 1.0f);
  NavBounds wall{Vec3(-4.0f, 0.0f, -0.1f), Vec3(3.0f, 1.0f, 0.1f)};
  world.mesh.MarkDirty(wall);
  int queued = world.mesh.PendingTiles();
  // With no work to spare each call runs one step: the first tile collects the standing wall.
  EXPECT_EQ(world.mesh.RebuildDirtyTiles(0.0), 0);
  EXPECT_EQ(world.mesh.LastRebuildSteps(), 1);
  EXPECT_EQ(world.mesh.PendingTiles(), queued);

  world.wallStands = false;
  world.mesh.MarkDirty(wall);
  EXPECT_EQ(world.mesh.PendingTiles(), queued + 1) << "the tile under way is queued again";
  std::vector<Vec3> corners;
  ASSERT_TRUE(world.mesh.FindPath(from, to, corners)) << "the old tiles still stand";
  EXPECT_GT(WallWorld::Length(corners), 10.0f);

  int calls = 0;
  while (world.mesh.PendingTiles() > 0 && calls < 10000) {
    world.mesh.RebuildDirtyTiles(0.0);
    ++calls;
  }
  EXPECT_GT(calls, queued) << "several steps a tile";
  ASSERT_TRUE(world.mesh.FindPath(from, to, corners));
  EXPECT_LT(WallWorld::Length(corners), 2.2f);
  for (const Vec3& c : corners) EXPECT_NEAR(c.x, -3.5f, 0.3f) << "straight through where the wall stood";
}

TEST(NavTiledMesh, APreparedMeshBuildsRowByRowAndAHurriedTileComesNext) {
  WallWorld world;
  ASSERT_TRUE(world.mesh.Prepare(world.settings, {Vec3(-4.0f, -1.0f, -4.0f), Vec3(4.0f, 2.0f, 4.0f)},
                                 [&world](const NavBounds& r, NavGeometry& out) { world.Collect(r, out); }));
  ASSERT_GT(world.mesh.TilesX(), 2);
  EXPECT_EQ(world.mesh.PendingTiles(), world.mesh.TileCount()) << "laid out, nothing built";
  Vec3 found;
  Vec3 firstTile(-3.5f, 0.0f, -3.5f), farCorner(3.5f, 0.0f, 3.5f), outside(9.0f, 0.0f, 0.0f);
  EXPECT_FALSE(world.mesh.SamplePosition(firstTile, 0.3f, found));
  world.mesh.Hurry(outside);  // harmless

  // The first tile is under way after one step; the far corner's tile, hurried, comes right after.
  world.mesh.RebuildDirtyTiles(0.0);
  world.mesh.Hurry(farCorner);
  world.mesh.Hurry(farCorner);  // twice is once
  int finished = 0;
  for (int calls = 0; finished < 2 && calls < 1000; ++calls) finished += world.mesh.RebuildDirtyTiles(0.0);
  ASSERT_EQ(finished, 2);
  EXPECT_TRUE(world.mesh.SamplePosition(firstTile, 0.3f, found)) << "the tile under way was finished first";
  EXPECT_TRUE(world.mesh.SamplePosition(farCorner, 0.3f, found)) << "the hurried tile came next";
  EXPECT_FALSE(world.mesh.SamplePosition(Vec3(-1.1f, 0.0f, -3.5f), 0.3f, found)) << "the rest waits its turn";
  EXPECT_EQ(world.mesh.PendingTiles(), world.mesh.TileCount() - 2);
  EXPECT_EQ(world.mesh.UnbuiltTiles(), world.mesh.TileCount() - 2);
  world.mesh.MarkDirty({firstTile, firstTile});
  EXPECT_EQ(world.mesh.UnbuiltTiles(), world.mesh.TileCount() - 2) << "a rebuild is no first build";

  world.mesh.Complete();
  EXPECT_EQ(world.mesh.PendingTiles(), 0);
  EXPECT_EQ(world.mesh.UnbuiltTiles(), 0);
  std::vector<Vec3> corners;
  EXPECT_TRUE(world.mesh.FindPath(Vec3(-2.0f, 0.0f, -1.0f), Vec3(-2.0f, 0.0f, 1.0f), corners));
}

TEST(NavTiledMesh, SamplingFindsTheFloorWithinReachOnly) {
  WallWorld world;
  ASSERT_TRUE(world.Build());
  Vec3 found;
  ASSERT_TRUE(world.mesh.SamplePosition(Vec3(1.0f, 0.3f, 2.0f), 0.5f, found));
  EXPECT_NEAR(found.y, 0.0f, 0.06f);
  EXPECT_FALSE(world.mesh.SamplePosition(Vec3(1.0f, 3.0f, 2.0f), 0.5f, found));
  EXPECT_FALSE(world.mesh.SamplePosition(Vec3(20.0f, 0.0f, 2.0f), 0.5f, found));
}

TEST(NavTiledMesh, RefusesBadSettingsAndEmptyAreas) {
  WallWorld world;
  world.settings.CellSize = 0.0f;
  EXPECT_FALSE(world.Build());
  EXPECT_FALSE(world.mesh.HasMesh());
  NavTiledMesh mesh;
  EXPECT_FALSE(mesh.Build(NavBuildSettings{}, {Vec3(0.0f), Vec3(0.0f)}, {}));
  Vec3 found;
  EXPECT_FALSE(mesh.SamplePosition(Vec3(0.0f), 1.0f, found));
}

}  // namespace
}  // namespace crumble::host
