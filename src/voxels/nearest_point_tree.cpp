#include "voxels/nearest_point_tree.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>

namespace crumble {

namespace {

/// Ranges this small are scanned instead of split.
constexpr size_t LeafSize = 8;

/// True when (distance, index) comes before the best so far: nearer, or as near with a lower index.
bool Better(double distanceSquared, int32_t index, double bestDistance, int32_t bestIndex) {
  return distanceSquared < bestDistance || (distanceSquared == bestDistance && index < bestIndex);
}

}  // namespace

double DistanceSquared(Vec3 a, Vec3 b) {
  double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y), dz = double(a.z) - double(b.z);
  return dx * dx + dy * dy + dz * dz;
}

int32_t NearestPointDirect(std::span<const Vec3> points, Vec3 query) {
  int32_t best = -1;
  double bestDistance = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    double d = DistanceSquared(points[i], query);
    // Strictly nearer only: the first of equally near points stays.
    if (best < 0 || d < bestDistance) {
      best = int32_t(i);
      bestDistance = d;
    }
  }
  return best;
}

NearestPointTree::NearestPointTree(std::span<const Vec3> points)
    : indices_(points.size()), axes_(points.size(), 0), boxes_(points.size()) {
  std::iota(indices_.begin(), indices_.end(), 0);
  Build(points, 0, points.size());
  points_.reserve(points.size());
  positionOf_.resize(points.size());
  for (size_t i = 0; i < indices_.size(); ++i) {
    points_.push_back(points[size_t(indices_[i])]);
    positionOf_[size_t(indices_[i])] = int32_t(i);
  }
}

void NearestPointTree::Build(std::span<const Vec3> points, size_t begin, size_t end) {
  if (begin == end) return;
  // Every range, leaf or node, keeps its box at its middle position (unique per range).
  Vec3 lo = points[size_t(indices_[begin])], hi = lo;
  for (size_t i = begin + 1; i < end; ++i) {
    lo = glm::min(lo, points[size_t(indices_[i])]);
    hi = glm::max(hi, points[size_t(indices_[i])]);
  }
  size_t middle = begin + (end - begin) / 2;
  boxes_[middle] = {lo, hi};
  if (end - begin <= LeafSize) return;
  // Split across the axis along which the range is widest, at its median point.
  Vec3 spread = hi - lo;
  int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
  auto first = indices_.begin() + std::ptrdiff_t(begin);
  std::nth_element(first, indices_.begin() + std::ptrdiff_t(middle), indices_.begin() + std::ptrdiff_t(end),
                   [&](int32_t a, int32_t b) { return points[size_t(a)][axis] < points[size_t(b)][axis]; });
  axes_[middle] = uint8_t(axis);
  Build(points, begin, middle);
  Build(points, middle + 1, end);
}

int32_t NearestPointTree::Nearest(Vec3 query, int32_t hint) const {
  if (points_.empty()) return -1;
  Best best{0.0, -1};
  if (hint >= 0 && size_t(hint) < points_.size()) {
    // The hint's distance bounds the search from the start and prunes most of the tree; the
    // search still replaces it with any point that comes before it.
    best = {DistanceSquared(points_[size_t(positionOf_[size_t(hint)])], query), hint};
  }
  Search(0, points_.size(), query, best);
  return best.index;
}

double NearestPointTree::BoxDistanceSquared(size_t middle, Vec3 query) const {
  const Box& box = boxes_[middle];
  double sum = 0.0;
  for (int a = 0; a < 3; ++a) {
    double below = double(box.lo[a]) - double(query[a]), above = double(query[a]) - double(box.hi[a]);
    double gap = std::max({below, above, 0.0});
    sum += gap * gap;
  }
  return sum;
}

void NearestPointTree::Search(size_t begin, size_t end, Vec3 query, Best& best) const {
  if (begin == end) return;
  size_t middle = begin + (end - begin) / 2;
  // Every point of the range is at least as far as its box along each axis, and the rounded
  // figures keep that order, so the range is skipped only when its box is farther than the best
  // (as far is not enough: a point as near with a lower index may be in it).
  if (best.index >= 0 && BoxDistanceSquared(middle, query) > best.distanceSquared) return;
  if (end - begin <= LeafSize) {
    for (size_t i = begin; i < end; ++i) {
      double d = DistanceSquared(points_[i], query);
      if (best.index < 0 || Better(d, indices_[i], best.distanceSquared, best.index)) best = {d, indices_[i]};
    }
    return;
  }
  int axis = axes_[middle];
  double d = DistanceSquared(points_[middle], query);
  if (best.index < 0 || Better(d, indices_[middle], best.distanceSquared, best.index)) best = {d, indices_[middle]};
  // Points before the middle lie at or below it on the axis, points after it at or above: the
  // side of the query first.
  if (query[axis] < points_[middle][axis]) {
    Search(begin, middle, query, best);
    Search(middle + 1, end, query, best);
  } else {
    Search(middle + 1, end, query, best);
    Search(begin, middle, query, best);
  }
}

}  // namespace crumble
