// The mesh voxelizer: surface cells by exact overlap, colours from the nearest surface point,
// the inside by scanline parity.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <tuple>

#include "host/engine.h"
#include "host/triangle_queries.h"
#include "host/voxelized_group.h"

namespace crumble::host {
namespace {

const Rgba Red(1, 0, 0, 1);

/// An axis-aligned box from `lo` to `hi` of 12 triangles; `skipFace` (0..5) leaves a face out.
VoxelizerMesh Box(Vec3 lo, Vec3 hi, int skipFace = -1) {
  VoxelizerMesh mesh;
  // The bits of `i` pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5 (binary 101)
  // is thus (hi.x, lo.y, hi.z).
  for (int i = 0; i < 8; ++i)
    mesh.Positions.push_back(Vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
  // Each row holds the corners of one face in order around it: low x, high x, low y, high y, low
  // z, high z. `skipFace` counts in this order, so 3 is the top. A skipped face loses its two
  // triangles, but all 8 positions stay, and the indices keep their meaning.
  const uint32_t quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (int f = 0; f < 6; ++f) {
    if (f == skipFace) continue;
    const auto& q = quads[f];
    // Both triangles share the diagonal from q[0] to q[2], which scanlines through a cube's middle
    // can hit exactly.
    mesh.Triangles.push_back({{q[0], q[1], q[2]}, 0});
    mesh.Triangles.push_back({{q[0], q[2], q[3]}, 0});
  }
  mesh.Submeshes = {VoxelizerMaterial{Red, nullptr}};
  return mesh;
}

/// A closed sphere of `rings` × `segments` quads.
VoxelizerMesh Sphere(float radius, int rings, int segments) {
  VoxelizerMesh mesh;
  // There are `rings` + 1 rows of `segments` vertices. The first and last rows collapse to the
  // poles, so one triangle of each quad there has practically no area, and the voxelizer has to
  // cope with that in an otherwise good mesh.
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s < segments; ++s) {
      double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
      mesh.Positions.push_back(Vec3(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                                    radius * std::sin(theta) * std::sin(phi)));
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // The modulo joins the last segment to the first: with 96 segments, s = 95 connects to s = 0
      // using the same vertices, so there is no seam for a scanline to slip through.
      uint32_t a = uint32_t(r * segments + s), b = uint32_t(r * segments + (s + 1) % segments);
      uint32_t c = a + uint32_t(segments), d = b + uint32_t(segments);
      mesh.Triangles.push_back({{a, c, d}, 0});
      mesh.Triangles.push_back({{a, d, b}, 0});
    }
  mesh.Submeshes = {VoxelizerMaterial{Red, nullptr}};
  return mesh;
}

// Turns positions in grid units into the integer cells that contain them. A set makes comparisons
// independent of order, and it also merges duplicates, so counts are checked on the vectors
// instead.
std::set<std::tuple<int, int, int>> Cells(const std::vector<Vec3>& positions) {
  std::set<std::tuple<int, int, int>> cells;
  for (Vec3 p : positions) cells.insert({int(std::floor(p.x)), int(std::floor(p.y)), int(std::floor(p.z))});
  return cells;
}

struct GroupRig {
  // `engine` has to be declared before `group`, because members are initialized in that order and
  // the group is created through the engine.
  Engine engine;
  VoxelizedGroup* group = engine.CreateObject("model")->AddComponent<VoxelizedGroup>();
};

TEST(VoxelizedGroupTest, CubeOnTheGridIsAShellAroundItsInside) {
  // Faces on cell boundaries and scanlines through the faces' diagonals: the hard cases of both.
  for (int size : {1, 2, 4, 7}) {
    SCOPED_TRACE(size);
    GroupRig rig;
    rig.group->Voxelize(Box(Vec3(-1, 2, 0), Vec3(1, 4, 2)), size);
    EXPECT_EQ(rig.group->GridSize(), Vec3i(size, size, size));
    EXPECT_FLOAT_EQ(rig.group->VoxelSize(), 2.0f / float(size));
    EXPECT_EQ(rig.group->Origin(), Vec3(-1, 2, 0));
    // The shell is one cell thick, so the inside is a cube two cells smaller: size 4 gives 8 inner
    // and 56 surface cells, size 7 gives 125 and 218. Sizes 1 and 2 are all shell; without the
    // guard, size 1 would turn (-1)^3 into a huge size_t.
    size_t inside = size > 2 ? size_t((size - 2) * (size - 2) * (size - 2)) : 0;
    EXPECT_EQ(rig.group->Surface().Positions->size(), size_t(size * size * size) - inside);
    EXPECT_EQ(rig.group->InnerPositions().size(), inside);
    for (Vec3 p : rig.group->InnerPositions())
      for (int a = 0; a < 3; ++a) EXPECT_TRUE(p[a] > 1 && p[a] < float(size - 1));
    // One cube per surface cell. This has to be an ASSERT, since front() on an empty list would be
    // undefined.
    ASSERT_EQ(rig.group->Cubes().size(), rig.group->Surface().Positions->size());
    EXPECT_EQ(rig.group->Cubes().front().Color, Red);
    EXPECT_EQ(rig.group->Cubes().front().Cell, Vec3i(0, 0, 0)) << "bottom up, row by row";
  }
}

TEST(VoxelizedGroupTest, SphereInsideMatchesItsVolume) {
  GroupRig rig;
  rig.group->Voxelize(Sphere(1.0f, 48, 96), 40);
  // The loops and the centre at 20 below hold just for this grid: a diameter of 2 over 40 cells
  // gives cells of 0.05.
  ASSERT_EQ(rig.group->GridSize(), Vec3i(40, 40, 40));
  auto surface = Cells(*rig.group->Surface().Positions);
  auto inner = Cells(rig.group->InnerPositions());
  for (const auto& c : inner) EXPECT_FALSE(surface.count(c));
  // Every cell whose centre lies well inside is inside or surface; well outside is neither.
  int wrong = 0;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y)
      for (int z = 0; z < 40; ++z) {
        // The distance of the cell's centre from the sphere's, as a fraction of the radius of 20
        // cells. The band from 0.95 to 1.05 is one cell to each side of the surface, where either
        // answer is accepted.
        double r = glm::length(glm::dvec3(x + 0.5, y + 0.5, z + 0.5) - glm::dvec3(20.0)) / 20.0;
        bool filled = inner.count({x, y, z}) || surface.count({x, y, z});
        if ((r < 0.95 && !filled) || (r > 1.05 && filled)) ++wrong;
      }
  EXPECT_EQ(wrong, 0);
}

TEST(VoxelizedGroupTest, AHoleInTheMeshDoesNotSpillTheInside) {
  // Without its top face the scanlines along y see one wall only; the other two axes outvote them,
  // so the inside is the walls' inside up to the open top, and nothing beside the walls.
  GroupRig rig;
  rig.group->Voxelize(Box(Vec3(0), Vec3(1), 3), 6);
  // Walls take the outer cells in x and z, leaving 4 by 4. In y just the floor's row is taken, so
  // rows 1 to 5 remain, 80 cells in all.
  EXPECT_EQ(rig.group->InnerPositions().size(), 4u * 4 * 5);
  for (Vec3 p : rig.group->InnerPositions()) {
    EXPECT_TRUE(p.x > 1 && p.x < 5 && p.z > 1 && p.z < 5 && p.y > 1) << p.x << " " << p.y << " " << p.z;
  }
}

TEST(VoxelizedGroupTest, LargeSlantedTrianglesTouchExactlyTheCellsTheyOverlap) {
  // A fixed seed, so a failing round can be run again with the same triangle.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coordinate(0.0f, 1.0f);
  for (int round = 0; round < 20; ++round) {
    VoxelizerMesh mesh;
    for (int k = 0; k < 3; ++k) mesh.Positions.push_back(Vec3(coordinate(rng), coordinate(rng), coordinate(rng)));
    mesh.Triangles.push_back({{0, 1, 2}, 0});
    // Triangle submesh 0 must exist; a default material will do, as colours are not looked at
    // here.
    mesh.Submeshes.resize(1);
    GroupRig rig;
    rig.group->Voxelize(mesh, 12);
    // The grid follows the triangle's bounds, so its sides differ from round to round.
    Vec3i g = rig.group->GridSize();
    // The same triangle in grid units, tested against every cell of the grid.
    Triangle3 t;
    for (size_t k = 0; k < 3; ++k)
      t[k] = (glm::dvec3(mesh.Positions[k]) - glm::dvec3(rig.group->Origin())) / double(rig.group->VoxelSize());
    std::set<std::tuple<int, int, int>> expected;
    for (int x = 0; x < g.x; ++x)
      for (int y = 0; y < g.y; ++y)
        for (int z = 0; z < g.z; ++z)
          if (TriangleBoxOverlap(t, glm::dvec3(x, y, z) + 0.5, glm::dvec3(0.5))) expected.insert({x, y, z});
    // Comparing whole sets catches a missed cell as well as one too many.
    EXPECT_EQ(Cells(*rig.group->Surface().Positions), expected) << "round " << round;
  }
}

TEST(VoxelizedGroupTest, SurfaceTakesTheTextureAtTheNearestPoint) {
  // A quad in the xy plane, its texture four texels: red, green on top; blue, white below.
  VoxelizerMesh mesh;
  mesh.Positions = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  mesh.Uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh.Triangles = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
  auto texture = std::make_shared<TextureImage>();
  texture->Width = texture->Height = 2;
  // Rows run from the top of the image down, while v grows upwards: the first two texels belong to
  // v above 0.5. The last texel has alpha 128, to show that cubes come out with alpha 1.
  texture->Pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  mesh.Submeshes = {VoxelizerMaterial{Rgba(1.0f), texture}};
  GroupRig rig;
  rig.group->Voxelize(mesh, 4);
  // The quad has no thickness, yet the grid keeps one layer in z.
  ASSERT_EQ(rig.group->GridSize(), Vec3i(4, 4, 1));
  ASSERT_EQ(rig.group->Cubes().size(), 16u);
  for (const auto& cube : rig.group->Cubes()) {
    // Cells are half a unit wide, so the centre of x = 1 is at u = 0.375, in the left texel, and
    // that of x = 2 at 0.625, in the right one. No centre falls on the border between texels.
    bool top = cube.Cell.y >= 2, right = cube.Cell.x >= 2;
    Rgba expected = top ? (right ? Rgba(0, 1, 0, 1) : Rgba(1, 0, 0, 1)) : (right ? Rgba(1, 1, 1, 1) : Rgba(0, 0, 1, 1));
    EXPECT_EQ(cube.Color, expected) << cube.Cell.x << " " << cube.Cell.y << " (cubes are opaque)";
  }
}

TEST(VoxelizedGroupTest, RefusesWhatItCannotVoxelize) {
  VoxelizerMesh empty;
  empty.Submeshes.resize(1);
  VoxelizerMesh flat = Box(Vec3(0), Vec3(1));
  for (auto& p : flat.Positions) p = Vec3(1, 2, 3);  // every triangle without area
  VoxelizerMesh badIndex = Box(Vec3(0), Vec3(1));
  // A box has 8 positions, so 7 is the last valid index.
  badIndex.Triangles[3].Corners[1] = 8;
  VoxelizerMesh badSubmesh = Box(Vec3(0), Vec3(1));
  badSubmesh.Triangles[0].Submesh = 1;
  VoxelizerMesh notFinite = Box(Vec3(0), Vec3(1));
  notFinite.Positions[5].y = NAN;
  VoxelizerMesh badUvs = Box(Vec3(0), Vec3(1));
  // Three texture coordinates for eight positions: the list must match the positions or be left
  // empty, as in the plain boxes.
  badUvs.Uvs.resize(3);
  const std::pair<const VoxelizerMesh*, int> cases[] = {{&empty, 8},     {&flat, 8},   {&badIndex, 8}, {&badSubmesh, 8},
                                                        {&notFinite, 8}, {&badUvs, 8}, {&badUvs, 0},   {&flat, 257}};
  GroupRig rig;
  // A good model of 27 cells less one inner cell, so 26 cubes. Each refusal below must leave it
  // untouched, which means checking the input before replacing any result.
  rig.group->Voxelize(Box(Vec3(0), Vec3(1)), 3);
  for (const auto& [mesh, size] : cases) {
    EXPECT_THROW(rig.group->Voxelize(*mesh, size), std::invalid_argument);
    EXPECT_EQ(rig.group->Cubes().size(), 26u) << "the group keeps what it had";
  }
  // 256 is accepted along the longest side. Cells of 1/256 give 128 for the half side, and 2.56
  // rounded up to 3 for the thin one.
  rig.group->Voxelize(Box(Vec3(0), Vec3(1, 0.5f, 0.01f)), 256);
  EXPECT_EQ(rig.group->GridSize(), Vec3i(256, 128, 3));
}

}  // namespace
}  // namespace crumble::host
