#include "host/triangle_queries.h"

#include <algorithm>
#include <cmath>

namespace crumble::host {

namespace {

/// True when the projections of the triangle (corners relative to the box centre) and of the box
/// onto `axis` are disjoint. A zero axis separates nothing.
bool Separates(glm::dvec3 axis, const Triangle3& v, glm::dvec3 half) {
  if (axis == glm::dvec3(0.0)) return false;
  double p0 = glm::dot(v[0], axis), p1 = glm::dot(v[1], axis), p2 = glm::dot(v[2], axis);
  double r = half.x * std::abs(axis.x) + half.y * std::abs(axis.y) + half.z * std::abs(axis.z);
  return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
}

}  // namespace

bool TriangleBoxOverlap(const Triangle3& triangle, glm::dvec3 boxCentre, glm::dvec3 boxHalfSize) {
  Triangle3 v{triangle[0] - boxCentre, triangle[1] - boxCentre, triangle[2] - boxCentre};
  const glm::dvec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const glm::dvec3& a : axes)
    if (Separates(a, v, boxHalfSize)) return false;
  std::array<glm::dvec3, 3> edges{v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  glm::dvec3 normal = glm::cross(edges[0], edges[1]);
  if (Separates(normal, v, boxHalfSize)) return false;
  for (const glm::dvec3& e : edges)
    for (const glm::dvec3& a : axes)
      if (Separates(glm::cross(e, a), v, boxHalfSize)) return false;
  return true;
}

TrianglePoint ClosestPointOnTriangle(const Triangle3& t, glm::dvec3 p) {
  // Voronoi regions of the corners, then the edges, then the face.
  const glm::dvec3 &a = t[0], &b = t[1], &c = t[2];
  glm::dvec3 ab = b - a, ac = c - a, ap = p - a;
  double d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0 && d2 <= 0.0) return {a, {1, 0, 0}};
  glm::dvec3 bp = p - b;
  double d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) return {b, {0, 1, 0}};
  double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
    double w = d1 / (d1 - d3);
    return {a + w * ab, {1 - w, w, 0}};
  }
  glm::dvec3 cp = p - c;
  double d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) return {c, {0, 0, 1}};
  double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
    double w = d2 / (d2 - d6);
    return {a + w * ac, {1 - w, 0, w}};
  }
  double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return {b + w * (c - b), {0, 1 - w, w}};
  }
  double sum = va + vb + vc;
  if (!(sum > 0.0)) return {a, {1, 0, 0}};  // a triangle without area that no region above took
  double v = vb / sum, w = vc / sum;
  return {a + ab * v + ac * w, {1 - v - w, v, w}};
}

}  // namespace crumble::host
