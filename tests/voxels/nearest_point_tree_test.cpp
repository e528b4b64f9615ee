// The k-d tree answers exactly as the direct search, ties included.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "voxels/nearest_point_tree.h"

namespace crumble {
namespace {

/// Points of three kinds: scattered floats, a small lattice (many points at equal distances), and
/// a lattice with every point repeated (equal positions, different indices).
std::vector<Vec3> MakePoints(int kind, size_t count, std::mt19937& rng) {
  std::uniform_real_distribution<float> real(-20.0f, 20.0f);
  std::uniform_int_distribution<int> lattice(0, 6);
  std::vector<Vec3> points;
  for (size_t i = 0; i < count; ++i) {
    if (kind == 0)
      points.emplace_back(real(rng), real(rng), real(rng));
    else
      points.emplace_back(float(lattice(rng)) + 0.5f, float(lattice(rng)) + 0.5f, float(lattice(rng)));
  }
  if (kind == 2) {
    std::vector<Vec3> twice = points;
    twice.insert(twice.end(), points.begin(), points.end());
    std::shuffle(twice.begin(), twice.end(), rng);
    points = twice;
  }
  return points;
}

TEST(NearestPointTreeTest, AnswersAsTheDirectSearchOnRandomSets) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> real(-24.0f, 24.0f);
  std::uniform_int_distribution<int> lattice(-1, 8);
  for (int kind = 0; kind < 3; ++kind)
    for (size_t count : {1u, 2u, 7u, 9u, 40u, 600u}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", " + std::to_string(count) + " points");
      std::vector<Vec3> points = MakePoints(kind, count, rng);
      NearestPointTree tree(points);
      ASSERT_EQ(tree.Size(), points.size());
      int32_t previous = -1;
      for (int q = 0; q < 400; ++q) {
        // Lattice queries sit at voxel centres and halfway points, where ties are everywhere.
        Vec3 query = kind == 0 ? Vec3(real(rng), real(rng), real(rng))
                               : Vec3(lattice(rng), lattice(rng), lattice(rng)) * 0.5f + Vec3(0.5f, 0.5f, 0.0f);
        int32_t expected = NearestPointDirect(points, query);
        ASSERT_EQ(tree.Nearest(query), expected) << query.x << " " << query.y << " " << query.z;
        // A hint, good or bad, never changes the answer.
        ASSERT_EQ(tree.Nearest(query, previous), expected);
        ASSERT_EQ(tree.Nearest(query, int32_t(points.size() - 1)), expected);
        previous = expected;
      }
    }
}

TEST(NearestPointTreeTest, EqualDistancesGiveTheLowestIndex) {
  // Twenty points on a circle around the query: all equally near in exact arithmetic for the
  // four on the axes; and a copy of point 5 at index 12.
  std::vector<Vec3> points = {{2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {5, 5, 5}, {0, 0, 3}};
  for (int i = 0; i < 14; ++i) points.push_back(Vec3(9, 9, float(i)));
  points[12] = points[5];
  NearestPointTree tree(points);
  EXPECT_EQ(tree.Nearest(Vec3(0, 0, 0)), 0);
  EXPECT_EQ(tree.Nearest(Vec3(0, 0, 3)), 5);
  EXPECT_EQ(NearestPointDirect(points, Vec3(0, 0, 0)), 0);
  EXPECT_EQ(NearestPointTree(std::vector<Vec3>{}).Nearest(Vec3(0.0f)), -1);
  EXPECT_EQ(NearestPointDirect({}, Vec3(0.0f)), -1);
}

}  // namespace
}  // namespace crumble
