// Exact queries of one triangle, in double precision: does it overlap a box, and which of its
// points is nearest to a given point. Used by the mesh voxelizer.
#pragma once

#include <array>

#include <glm/glm.hpp>

namespace crumble::host {

using Triangle3 = std::array<glm::dvec3, 3>;

/// True when the triangle and the closed axis-aligned box share at least one point (touching
/// counts). The separating-axis test over the box's three axes, the triangle's normal and the nine
/// edge-by-axis cross products. A triangle of zero area is tested as the segment or point it is
/// (the axes left over are still a complete set for those).
bool TriangleBoxOverlap(const Triangle3& triangle, glm::dvec3 boxCentre, glm::dvec3 boxHalfSize);

struct TrianglePoint {
  glm::dvec3 Point;
  /// Barycentric weights of the three corners (non-negative, summing to 1).
  glm::dvec3 Weights;
};

/// The point of the triangle (its inside and its edges) nearest to `p`.
TrianglePoint ClosestPointOnTriangle(const Triangle3& triangle, glm::dvec3 p);

}  // namespace crumble::host
