// NearestPointTree: a k-d tree (with a box per subtree) over a fixed set of points that answers "which point is nearest
// to this one" exactly as walking the whole set would: the same distance figure (DistanceSquared), and among equally
// near points the one with the lowest index. The converter uses it to give each inner voxel the data of its nearest
// surface voxel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/math.h"

namespace crumble {

/// The one distance figure both searches compare: the squared Euclidean distance in double
/// precision.
double DistanceSquared(Vec3 a, Vec3 b);

/// The direct search: the index of the nearest point, the lowest among equally near ones; -1 for
/// an empty set. Linear in the number of points.
int32_t NearestPointDirect(std::span<const Vec3> points, Vec3 query);

class NearestPointTree {
 public:
  /// Copies the points. [Limit: fewer than 2^31 points]
  explicit NearestPointTree(std::span<const Vec3> points);

  /// The index (in the set given to the constructor) of the point nearest to `query`, the lowest
  /// among equally near ones; -1 when the set is empty. `hint`, an index of the set or -1, only
  /// speeds the search up (the previous answer for a neighbouring query is a good one).
  int32_t Nearest(Vec3 query, int32_t hint = -1) const;

  size_t Size() const { return points_.size(); }

 private:
  struct Best {
    double distanceSquared;
    int32_t index;
  };

  void Build(std::span<const Vec3> points, size_t begin, size_t end);
  struct Box {
    Vec3 lo, hi;
  };

  void Search(size_t begin, size_t end, Vec3 query, Best& best) const;
  /// Squared distance from `query` to the box of the range whose middle is `middle` (0 inside).
  double BoxDistanceSquared(size_t middle, Vec3 query) const;

  /// The points in tree order, each with its index in the original set.
  std::vector<Vec3> points_;
  std::vector<int32_t> indices_;
  /// Tree position of each original index.
  std::vector<int32_t> positionOf_;
  /// The split axis of the node whose middle element is at this position.
  std::vector<uint8_t> axes_;
  /// The box of the points of the range whose middle element is at this position.
  std::vector<Box> boxes_;
};

}  // namespace crumble
