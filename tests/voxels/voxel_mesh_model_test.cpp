/*
 * Checks the fixed data that the voxel mesh builds its quads from: the table of six sides, the
 * template quad of each side, the vertex layout and the mapping from grid cells to positions. The
 * side index ties these together, as the same 0 to 5 selects a normal, its texture coordinates, a
 * template quad and an entry in VoxelInfo. No frames are run; the tests that need a mesh make a
 * rig with an empty asset and read values straight from it.
 */
#include <gtest/gtest.h>

#include "voxels/voxel_mesh.h"
#include "voxels/voxel_test_support.h"

namespace crumble {
namespace {

using voxel_test::MakeAsset;
using voxel_test::MeshRig;

void ExpectNear(Vec4 a, Vec4 b) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << "component " << i;
}

TEST(VoxelMeshModelTest, VoxelInfoStartsEmptyAndGuardsItsIndexer) {
  VoxelInfo info(Vec3i(1, 2, 3));
  EXPECT_EQ(info.Voxel, Vec3i(1, 2, 3));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(info[i], -1);
  info[5] = 40000;  // past 16 bits: slots of large meshes
  EXPECT_EQ(info.sixth, 40000);
  // -1 and 6 are the nearest indices on either side of the valid range 0 to 5.
  for (int bad : {-1, 6}) {
    try {
      (void)info[bad];
      ADD_FAILURE() << "index " << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Out of range");
    }
  }
}

TEST(VoxelMeshModelTest, SideTableMatchesTheCubeSides) {
  const Vec3i normals[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    const VoxelSideInfo& s = VoxelMesh::sides[size_t(i)];
    EXPECT_EQ(s.Normal, normals[i]);
    // Looking up the opposite index must give the negated normal, so a wrong pairing of two sides
    // fails here.
    EXPECT_EQ(VoxelMesh::sides[size_t(s.OpositeIndex)].Normal, -s.Normal);
    EXPECT_EQ(s.IsSide, i >= 2);
    EXPECT_FLOAT_EQ(s.DistanceCost, i >= 2 ? 10.0f : 0.05f);
    Vec3 turned = s.Rotation * Vec3(0, 1, 0);
    EXPECT_NEAR(glm::distance(turned, s.Normal.ToVec3()), 0.0f, 1e-6f) << "side " << i;
  }
}

TEST(VoxelMeshModelTest, UVsSampleTheMiddleOfTheFirstCellTurnedBySide) {
  // 0.015625 is 1/64 and 0.046875 is 3/64. Both tables hold the same four points, two corners
  // apart: minus90[0] equals plus90[2].
  const Vec2 minus90[4] = {
      {0.015625f, 0.046875f}, {0.015625f, 0.015625f}, {0.046875f, 0.015625f}, {0.046875f, 0.046875f}};
  const Vec2 plus90[4] = {
      {0.046875f, 0.015625f}, {0.046875f, 0.046875f}, {0.015625f, 0.046875f}, {0.015625f, 0.015625f}};
  for (int i = 0; i < 6; ++i) {
    bool minus = i == 0 || i == 2 || i == 5;
    for (int j = 0; j < 4; ++j) {
      Vec2 expected = minus ? minus90[j] : plus90[j];
      EXPECT_NEAR(VoxelMesh::sides[size_t(i)].UVs[size_t(j)].x, expected.x, 1e-7f);
      EXPECT_NEAR(VoxelMesh::sides[size_t(i)].UVs[size_t(j)].y, expected.y, 1e-7f);
    }
  }
}

TEST(VoxelMeshModelTest, TemplateQuadsFaceOutwardAtHalfAVoxel) {
  MeshRig rig(MakeAsset({}), 0.1f);
  VoxelMesh& mesh = *rig.mesh;
  SideData up = mesh.CreateSideData(0);
  EXPECT_EQ(up.First.Position, Vec4(0.05f, 0.05f, 0.05f, 1.0f));
  EXPECT_EQ(up.Third.Position, Vec4(-0.05f, 0.05f, -0.05f, 1.0f));
  // The corner table of every side, in units of h.
  const Vec3 corners[6][4] = {
      {{1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}, {{1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},
      {{1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1}}, {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
      {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    SideData q = mesh.CreateSideData(i);
    EXPECT_EQ(mesh.Prototype()[size_t(i)].Second.Position, q.Second.Position);
    Vec3 normal = VoxelMesh::sides[size_t(i)].Normal.ToVec3();
    for (int j = 0; j < 4; ++j) {
      ExpectNear(q.Corner(j).Position, Vec4(corners[i][j] * 0.05f, 1.0f));
      EXPECT_EQ(q.Corner(j).Color, Rgba(0.0f));
      EXPECT_EQ(q.Corner(j).Normal, normal);
    }
    // Both triangles, in index order, turn clockwise seen from outside: their cross product points
    // along the normal.
    const int triangles[2][3] = {{1, 0, 2}, {3, 2, 0}};
    for (const auto& t : triangles) {
      Vec3 a(q.Corner(t[0]).Position), b(q.Corner(t[1]).Position), c(q.Corner(t[2]).Position);
      // For side 0 the first triangle gives edges (0.1, 0, 0) and (0, 0, -0.1), whose cross
      // product is (0, 0.01, 0), along the normal +y.
      Vec3 cross = glm::cross(b - a, c - a);
      EXPECT_GT(glm::dot(cross, normal), 0.0f);
      EXPECT_NEAR(glm::length(glm::cross(cross, normal)), 0.0f, 1e-7f);
    }
  }
  EXPECT_THROW(mesh.CreateSideData(6), std::out_of_range);
}

TEST(VoxelMeshModelTest, GridCoordinatesMapToVoxelCentres) {
  MeshRig rig(MakeAsset({}), 0.5f);
  // Cell times voxel size gives the centre, 2 * 0.5 = 1 in x. The object's x of 10 is then added
  // for the world position, 11.
  EXPECT_EQ(rig.mesh->GetDefaultVoxelLocalPosition({2, -1, 3}), Vec3(1.0f, -0.5f, 1.5f));
  rig.object->GetTransform().SetPosition(Vec3(10, 0, 0));
  EXPECT_EQ(rig.mesh->GetDefaultVoxelWorldPosition({2, -1, 3}), Vec3(11.0f, -0.5f, 1.5f));
}

TEST(VoxelMeshModelTest, DeletedSideIsAllZero) {
  EXPECT_TRUE(voxel_test::IsDeletedSide(SideData::DeletedSide));
  // Four corners of 52 bytes: position 16, normal 12, colour 16 and UV 8. With no padding between
  // them, quads can be compared as raw bytes.
  EXPECT_EQ(sizeof(SideData), 208u);
  EXPECT_EQ(offsetof(VertexData, Normal), 16u);
  EXPECT_EQ(offsetof(VertexData, Color), 28u);
  EXPECT_EQ(offsetof(VertexData, UV), 44u);
}

}  // namespace
}  // namespace crumble
