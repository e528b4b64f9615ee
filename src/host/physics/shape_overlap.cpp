/*
 * Decides whether two world-space shapes touch, with squared distances where a sphere or capsule
 * is involved and a separating axis test for two boxes. A sphere counts as a point with a radius
 * and a capsule as a segment with a radius, so those tests reduce to a distance compared with a
 * reach. ShapesOverlap sorts the pair, spheres first and then capsules, so that each helper knows
 * the kind of its first argument. WorldShapeOf copies the pose at the time of the call, so a shape
 * has to be built again once its object has moved.
 */
#include "host/physics/shape_overlap.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include <btBulletDynamicsCommon.h>

namespace crumble::host {

namespace {

// A tolerance for touching faces and rounding, well below any voxel size the game uses.
constexpr float TouchTolerance = 1e-5f;

// Projects p onto the line and clamps to the segment; a segment of no length falls back to the
// distance to a. For a = (0,0,0), b = (2,0,0), p = (3,1,0), t is 6/4, clamped to 1, and the result
// is 1 + 1 = 2.
float PointSegmentDistanceSquared(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float lengthSquared = glm::dot(ab, ab);
  float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
  Vec3 d = p - (a + ab * t);
  return glm::dot(d, d);
}

// Closest points of two segments (the classic clamped solution of the 2x2 system).
float SegmentSegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0.0f, t = 0.0f;
  const float eps = 1e-12f;
  if (a <= eps && e <= eps) return glm::dot(r, r);
  if (a <= eps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = glm::dot(d1, r);
    if (e <= eps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = glm::dot(d1, d2);
      float denom = a * e - b * b;
      // Parallel segments make the denominator vanish. Any s may then start the search, so 0 is
      // taken and t follows from it.
      s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves the segment it is fixed at the nearer end and s is solved again for that
      // end; the old s belonged to a point outside the segment.
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  Vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
  return glm::dot(d, d);
}

// The distance from a point moving along a segment to a box is convex in the segment parameter,
// so a ternary search finds its minimum.
float SegmentBoxDistanceSquared(Vec3 a, Vec3 b, const WorldShape& box) {
  float lo = 0.0f, hi = 1.0f;
  // Each round keeps two thirds of the interval, so 48 rounds shrink it to about 3.5e-9 of its
  // length, finer than a float resolves near 1.
  for (int i = 0; i < 48; ++i) {
    float m1 = lo + (hi - lo) / 3.0f, m2 = hi - (hi - lo) / 3.0f;
    if (PointBoxDistanceSquared(a + (b - a) * m1, box) <= PointBoxDistanceSquared(a + (b - a) * m2, box))
      hi = m2;
    else
      lo = m1;
  }
  float best = PointBoxDistanceSquared(a + (b - a) * ((lo + hi) * 0.5f), box);
  // The search only closes in on the ends, so both are also measured exactly.
  return std::min({best, PointBoxDistanceSquared(a, box), PointBoxDistanceSquared(b, box)});
}

// Separating axis test of two oriented boxes: the 3 + 3 face axes and the 9 edge cross products.
bool BoxesOverlap(const WorldShape& a, const WorldShape& b) {
  glm::mat3 r, absR;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[j][i] = glm::dot(a.basis[i], b.basis[j]);  // r(i, j), stored column-major
      // Nearly parallel edges have a cross product close to zero, which leaves both sides of the
      // edge test near zero. The small addition keeps rounding from passing for a gap there.
      absR[j][i] = std::fabs(r[j][i]) + 1e-6f;
    }
  Vec3 tWorld = b.center - a.center;
  Vec3 t(glm::dot(tWorld, a.basis[0]), glm::dot(tWorld, a.basis[1]), glm::dot(tWorld, a.basis[2]));
  const Vec3& ea = a.halfExtents;
  const Vec3& eb = b.halfExtents;
  auto R = [&](int i, int j) { return r[j][i]; };
  auto A = [&](int i, int j) { return absR[j][i]; };
  for (int i = 0; i < 3; ++i) {
    // For aligned boxes with half size 0.5 and centres 1 apart along x, the reach is 0.5 + 0.5
    // plus the tolerances, and 1 does not exceed it: touching faces overlap.
    float ra = ea[i], rb = eb[0] * A(i, 0) + eb[1] * A(i, 1) + eb[2] * A(i, 2);
    if (std::fabs(t[i]) > ra + rb + TouchTolerance) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * A(0, j) + ea[1] * A(1, j) + ea[2] * A(2, j), rb = eb[j];
    if (std::fabs(t[0] * R(0, j) + t[1] * R(1, j) + t[2] * R(2, j)) > ra + rb + TouchTolerance) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ea[i1] * A(i2, j) + ea[i2] * A(i1, j);
      float rb = eb[j1] * A(i, j2) + eb[j2] * A(i, j1);
      // The cross product axes are not normalized. The distance and both radii carry the same
      // length factor, so comparing them still holds.
      float dist = std::fabs(t[i2] * R(i1, j) - t[i1] * R(i2, j));
      if (dist > ra + rb + TouchTolerance) return false;
    }
  }
  return true;
}

// The tolerance is added to the reach before squaring, which spares a square root.
bool Within(float distanceSquared, float reach) {
  float limit = reach + TouchTolerance;
  return distanceSquared <= limit * limit;
}

bool SphereOverlaps(const WorldShape& sphere, const WorldShape& other) {
  switch (other.kind) {
    case ShapeKind::Sphere: {
      Vec3 d = sphere.center - other.center;
      return Within(glm::dot(d, d), sphere.radius + other.radius);
    }
    case ShapeKind::Box: return Within(PointBoxDistanceSquared(sphere.center, other), sphere.radius);
    case ShapeKind::Capsule:
      return Within(PointSegmentDistanceSquared(sphere.center, other.SegmentStart(), other.SegmentEnd()),
                    sphere.radius + other.radius);
  }
  return false;
}

bool CapsuleOverlaps(const WorldShape& capsule, const WorldShape& other) {
  switch (other.kind) {
    // Swapping the arguments cannot loop, since SphereOverlaps handles the capsule itself.
    case ShapeKind::Sphere: return SphereOverlaps(other, capsule);
    case ShapeKind::Box:
      return Within(SegmentBoxDistanceSquared(capsule.SegmentStart(), capsule.SegmentEnd(), other), capsule.radius);
    case ShapeKind::Capsule:
      return Within(SegmentSegmentDistanceSquared(capsule.SegmentStart(), capsule.SegmentEnd(), other.SegmentStart(),
                                                  other.SegmentEnd()),
                    capsule.radius + other.radius);
  }
  return false;
}

}  // namespace

// Sums only the excess beyond each face, in the box's own axes. With half sizes of 1 and a local
// point (3, 0.5, 2), the excesses 2 and 1 give 4 + 1 = 5.
float PointBoxDistanceSquared(Vec3 point, const WorldShape& box) {
  Vec3 d = point - box.center;
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float local = glm::dot(d, box.basis[i]);
    float outside = std::fabs(local) - box.halfExtents[i];
    if (outside > 0.0f) sum += outside * outside;
  }
  return sum;
}

WorldShape MakeSphere(Vec3 center, float radius) {
  WorldShape s;
  s.kind = ShapeKind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

WorldShape MakeBox(Vec3 center, Vec3 halfExtents, Quat rotation) {
  WorldShape s;
  s.kind = ShapeKind::Box;
  s.center = center;
  // The rotation is normalized first because a quaternion that is not of unit length would give
  // axes that are not either, and the tests take the basis as orthonormal.
  s.basis = glm::mat3_cast(glm::normalize(rotation));
  s.halfExtents = glm::abs(halfExtents);
  return s;
}

WorldShape WorldShapeOf(const PhysicsObject& object) {
  const btTransform& pose = object.Bullet().getWorldTransform();
  const btMatrix3x3& m = pose.getBasis();
  WorldShape s;
  s.kind = object.Shape().kind;
  // Bullet's matrix is indexed by row and glm's by column, so each axis is gathered across the
  // three rows.
  for (int column = 0; column < 3; ++column) s.basis[column] = Vec3(m[0][column], m[1][column], m[2][column]);
  Vec3 origin(pose.getOrigin().x(), pose.getOrigin().y(), pose.getOrigin().z());
  // The offset is scaled in the object's own axes and only then rotated into the world.
  Vec3 offset = object.Shape().center * object.ShapeScale();
  s.center = origin + s.basis * offset;
  s.halfExtents = object.HalfExtents();
  s.radius = object.Radius();
  s.halfSegment = object.HalfSegment();
  // The axis indexes the basis columns, so it is kept within 0 to 2.
  s.axis = std::clamp(object.Shape().axis, 0, 2);
  return s;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  if (a.kind == ShapeKind::Sphere) return SphereOverlaps(a, b);
  if (b.kind == ShapeKind::Sphere) return SphereOverlaps(b, a);
  if (a.kind == ShapeKind::Capsule) return CapsuleOverlaps(a, b);
  if (b.kind == ShapeKind::Capsule) return CapsuleOverlaps(b, a);
  return BoxesOverlap(a, b);
}

}  // namespace crumble::host
