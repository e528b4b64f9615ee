// The converter colours inner voxels from their nearest surface voxel and merges them into the
// voxelizer group's surface arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "host/engine.h"
#include "host/voxelized_group.h"
#include "voxels/nearest_point_tree.h"
#include "voxels/voxelized_mesh_data_converter.h"

namespace crumble {
namespace {

using Converter = VoxelizedMeshDataConverter;

// Shows the tie rule of the nearest search on one line: only surface voxels 3 and 7 lie near the
// inner voxels, so the submesh of each result, equal to its index, tells which of them was taken.
TEST(VoxelizedMeshDataConverterTest, InnerVoxelHalfwayTakesTheLowerIndex) {
  // All ten start far away, at (50, 50, 50) to (140, 50, 50) after the loop's shift, so the eight
  // that are not moved back can never be nearest.
  std::vector<Vec3> outer(10, Vec3(50.0f));
  std::vector<Vec2> uv;
  std::vector<int32_t> submeshes;
  for (int i = 0; i < 10; ++i) {
    outer[size_t(i)] += Vec3(float(i) * 10.0f, 0, 0);
    uv.emplace_back(float(i) / 10.0f, 0.5f);
    submeshes.push_back(i);
  }
  outer[3] = Vec3(2, 0, 0);
  outer[7] = Vec3(6, 0, 0);
  // Voxel 3 is at x = 2 and voxel 7 at x = 6. From x = 4 both are 2 away and the lower index 3
  // wins; from 5.5 the distances are 3.5 and 0.5, giving 7; from 2.5 they are 0.5 and 3.5, giving
  // 3.
  std::vector<Vec3> inner = {Vec3(4, 0, 0), Vec3(5.5f, 0, 0), Vec3(2.5f, 0, 0)};
  Converter::CenterVoxels c = Converter::ConvertCenterVoxels(outer, uv, submeshes, inner);
  EXPECT_EQ(c.innerSubmeshes, (std::vector<int32_t>{3, 7, 3}));
  ASSERT_EQ(c.innerVoxelsUv.size(), 3u);
  EXPECT_EQ(c.innerVoxelsUv[0], uv[3]);
  EXPECT_EQ(c.innerVoxelsUv[1], uv[7]);
}

// Compares the converter with the brute-force NearestPointDirect while the grid grows from 6 to 21
// cells per axis and the surface from 20 to 220 voxels. Cells are drawn independently, so repeated
// surface cells and inner voxels lying on a surface voxel can occur.
TEST(VoxelizedMeshDataConverterTest, MatchesTheDirectSearchOnRandomVoxelSets) {
  std::mt19937 rng(8);
  for (int round = 0; round < 6; ++round) {
    // Surface and inner voxels at cell centres of a small grid, as the voxelizer makes them.
    std::uniform_int_distribution<int> cell(0, 5 + round * 3);
    std::vector<Vec3> outer, inner;
    std::vector<Vec2> uv;
    std::vector<int32_t> submeshes;
    for (int i = 0; i < 20 + round * 40; ++i) {
      outer.push_back(Vec3(cell(rng), cell(rng), cell(rng)) + Vec3(0.5f));
      uv.emplace_back(float(i), 0.0f);
      // The submesh is the voxel's own index, so the check below fails even when another voxel at
      // the same distance was chosen.
      submeshes.push_back(i);
    }
    for (int i = 0; i < 300; ++i) inner.push_back(Vec3(cell(rng), cell(rng), cell(rng)) + Vec3(0.5f));
    Converter::CenterVoxels c = Converter::ConvertCenterVoxels(outer, uv, submeshes, inner);
    ASSERT_EQ(c.innerSubmeshes.size(), inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
      int32_t j = NearestPointDirect(outer, inner[i]);
      ASSERT_EQ(c.innerSubmeshes[i], submeshes[size_t(j)]) << "round " << round << ", inner voxel " << i;
      ASSERT_EQ(c.innerVoxelsUv[i], uv[size_t(j)]);
    }
  }
}

TEST(VoxelizedMeshDataConverterTest, RefusesArraysItCannotConvert) {
  std::vector<Vec3> one = {Vec3(0.5f)};
  std::vector<Vec2> uv = {Vec2(0.0f)};
  std::vector<int32_t> none;
  // One position and one UV but no submesh: the surface arrays must have equal lengths.
  EXPECT_THROW(Converter::ConvertCenterVoxels(one, uv, none, one), std::invalid_argument);
  // An inner voxel with no surface at all has nothing to take its UV and submesh from.
  EXPECT_THROW(Converter::ConvertCenterVoxels({}, {}, {}, one), std::invalid_argument);
  std::vector<Vec3> lost = {Vec3(NAN, 0, 0)};
  std::vector<int32_t> submesh = {0};
  // A NaN coordinate has no meaningful distance, so it is refused among the inner voxels here and
  // among the surface voxels on the next line.
  EXPECT_THROW(Converter::ConvertCenterVoxels(one, uv, submesh, lost), std::invalid_argument);
  EXPECT_THROW(Converter::ConvertCenterVoxels(lost, uv, submesh, one), std::invalid_argument);
  // With no inner voxels an empty surface is valid input and gives empty results.
  Converter::CenterVoxels empty = Converter::ConvertCenterVoxels({}, {}, {}, {});
  EXPECT_TRUE(empty.innerVoxelsUv.empty());
  EXPECT_TRUE(empty.innerSubmeshes.empty());
}

/// A 4 × 4 × 4 cube in two materials: red for the lower half of its height, blue above.
host::VoxelizerMesh TwoColourCube() {
  host::VoxelizerMesh mesh;
  mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Each row lists a face's corners so that the right-hand normal points out of the cube.
  const uint32_t quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  for (const auto& q : quads) {
    // Only the row {3, 7, 6, 2} starts with 3, and its four corners have y = 1.
    int32_t submesh = q[0] == 3 ? 1 : 0;  // the top face is blue
    // Both triangles share the diagonal from q[0] to q[2] and keep the corner order of the face.
    mesh.Triangles.push_back({{q[0], q[1], q[2]}, submesh});
    mesh.Triangles.push_back({{q[0], q[2], q[3]}, submesh});
  }
  // The order matters: submesh 0 is red and submesh 1 is blue.
  mesh.Submeshes = {host::VoxelizerMaterial{Rgba(1, 0, 0, 1), nullptr},
                    host::VoxelizerMaterial{Rgba(0, 0, 1, 1), nullptr}};
  return mesh;
}

// Puts the group and its converter on one object and links them through the VoxelMesh field, which
// the converter needs before SaveData or ColorizeCenterAndCombine.
struct ConverterRig {
  ConverterRig() {
    object = engine.CreateObject("model");
    group = object->AddComponent<host::VoxelizedGroup>();
    converter = object->AddComponent<Converter>();
    converter->VoxelMesh = group;
  }
  host::Engine engine;
  host::SceneObject* object = nullptr;
  host::VoxelizedGroup* group = nullptr;
  Converter* converter = nullptr;
};

TEST(VoxelizedMeshDataConverterTest, ColorizesTheInsideAndCombinesIt) {
  ConverterRig rig;
  rig.group->Voxelize(TwoColourCube(), 6);
  // A copy rather than a reference, so it still points to the old arrays after the group gets the
  // combined ones.
  auto before = rig.group->Surface();
  // Copied as well, because combining empties the group's inner list.
  std::vector<Vec3> inner = rig.group->InnerPositions();
  // Six cells per axis make 216 voxels: a shell of 152 around 4 × 4 × 4 = 64 inner ones.
  ASSERT_EQ(before.Positions->size(), 6u * 6 * 6 - 4 * 4 * 4);
  ASSERT_EQ(inner.size(), 4u * 4 * 4);

  rig.converter->SaveData();
  EXPECT_EQ(rig.converter->VoxelsPositions, before.Positions) << "the arrays themselves, not copies";
  rig.converter->ColorizeCenterAndCombine();

  // The fields keep the surface from before; the group holds surface then inside.
  EXPECT_EQ(rig.converter->VoxelsPositions, before.Positions);
  EXPECT_EQ(rig.converter->SubmeshIndexes, before.Submeshes);
  const auto& after = rig.group->Surface();
  ASSERT_EQ(after.Positions->size(), before.Positions->size() + inner.size());
  EXPECT_TRUE(rig.group->InnerPositions().empty());
  for (size_t i = 0; i < inner.size(); ++i) {
    // Inner voxels follow the surface in their old order, so inner voxel i is found at 152 + i.
    size_t k = before.Positions->size() + i;
    EXPECT_EQ((*after.Positions)[k], inner[i]);
    int32_t j = NearestPointDirect(*before.Positions, inner[i]);
    EXPECT_EQ((*after.Submeshes)[k], (*before.Submeshes)[size_t(j)]);
  }
  // Rebuilt: every cell of the cube is a cube, the top layer's inner neighbours blue.
  ASSERT_EQ(rig.group->Cubes().size(), 6u * 6 * 6);
  for (const auto& cube : rig.group->Cubes()) {
    // One cell below the top layer y = 5, so the blue top is 1 away while the nearest side wall is
    // 2 away.
    if (cube.Cell == Vec3i(2, 4, 2)) {
      EXPECT_EQ(cube.Color, Rgba(0, 0, 1, 1));
    }
    // One cell above the bottom layer, whose voxels are red.
    if (cube.Cell == Vec3i(2, 1, 2)) {
      EXPECT_EQ(cube.Color, Rgba(1, 0, 0, 1));
    }
  }

  // A second run finds no inner voxels: the arrays are installed again unchanged and rebuilt.
  auto combined = rig.group->Surface();
  rig.converter->ColorizeCenterAndCombine();
  // This compares the pointers, while the next two lines compare contents, which also holds if the
  // group was given new arrays.
  EXPECT_EQ(rig.converter->VoxelsPositions, combined.Positions);
  EXPECT_EQ(*rig.group->Surface().Positions, *combined.Positions);
  EXPECT_EQ(*rig.group->Surface().Submeshes, *combined.Submeshes);
  EXPECT_EQ(rig.group->Cubes().size(), combined.Positions->size());
}

TEST(VoxelizedMeshDataConverterTest, InnerVoxelsWithoutSurfaceStopBeforeChangingTheGroup) {
  ConverterRig rig;
  rig.group->Voxelize(TwoColourCube(), 6);
  // Clears only the surface; the inner voxels stay, so there are voxels to colour but nothing to
  // colour them from.
  rig.group->SetSurface({});
  size_t inner = rig.group->InnerPositions().size();
  EXPECT_THROW(rig.converter->ColorizeCenterAndCombine(), std::logic_error);
  EXPECT_EQ(rig.group->InnerPositions().size(), inner);
  EXPECT_TRUE(rig.group->Surface().Positions->empty());
  EXPECT_FALSE(rig.converter->VoxelsPositions) << "nothing saved either";

  // A converter whose VoxelMesh was not set must refuse both calls.
  Converter alone;
  EXPECT_THROW(alone.SaveData(), std::logic_error);
  EXPECT_THROW(alone.ColorizeCenterAndCombine(), std::logic_error);
}

}  // namespace
}  // namespace crumble
