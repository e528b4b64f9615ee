// Structures stand in the navigation: a path goes around a voxel wall, and once the wall has lost
// its voxels the spread rebuild opens a path through the gap within a few frames.
#include "ai/navigation_structures.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/body_test_fixture.h"
#include "host/nav/nav_mesh_surface.h"
#include "host/nav/navigation.h"
#include "host/physics/box_collider.h"

namespace crumble {
namespace {

float Length(const std::vector<Vec3>& corners) {
  float total = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
  return total;
}

TEST(NavigationStructures, APathGoesAroundAWallAndThroughItOnceItsVoxelsAreGone) {
  host::EngineOptions options;
  options.contentRoot = CRUMBLE_CONTENT_DIR;
  host::Engine engine(options);
  testing::MakePool(engine);
  auto* ground = engine.CreateObject("Ground")->AddComponent<host::BoxCollider>();
  ground->SetSize(Vec3(8.0f, 1.0f, 8.0f));
  ground->SetCenter(Vec3(0.0f, -0.5f, 0.0f));
  // A wall 0.1 thick and 0.5 high from x = -4 to x = 2.5 along z = 0.
  testing::TestStructure wall =
      testing::MakeStructure(engine, testing::Block({0, 0, 0}, {65, 5, 1}), 0.1f, Vec3(-4.0f, 0.05f, 0.0f));
  wall.builder->GameObject().SetLayer(6);
  host::SceneObject* navigation = engine.CreateObject("Navigation");
  auto* surface = navigation->AddComponent<host::NavMeshSurface>();
  surface->Size = Vec3(8.0f, 3.0f, 8.0f);
  auto* structures = navigation->AddComponent<NavigationStructures>();
  engine.RunFrame();
  ASSERT_EQ(structures->SourceCount(), 1);

  host::Navigation::Of(engine).Complete();
  host::NavTiledMesh& mesh = host::Navigation::Of(engine).Mesh();
  Vec3 from(-2.0f, 0.0f, -1.0f), to(-2.0f, 0.0f, 1.0f);
  std::vector<Vec3> corners;
  ASSERT_TRUE(mesh.FindPath(from, to, corners));
  EXPECT_GT(Length(corners), 9.0f) << "around the wall's end at x = 2.5";

  // Knock a gap 1 wide out of the wall, around x = -2.
  std::vector<Vec3i> gap = testing::Block({15, 0, 0}, {25, 5, 1});
  wall.builder->DetachVoxels(gap, nullptr, 1.0f, [](Vec3i) { return true; });
  EXPECT_GT(mesh.PendingTiles(), 0);
  int frames = 0;
  while (mesh.PendingTiles() > 0 && frames < 240) {
    engine.RunFrame();
    ++frames;
  }
  EXPECT_EQ(mesh.PendingTiles(), 0);
  ASSERT_TRUE(mesh.FindPath(from, to, corners));
  EXPECT_LT(Length(corners), 3.0f) << "through the gap after " << frames << " frames";
}

}  // namespace
}  // namespace crumble
