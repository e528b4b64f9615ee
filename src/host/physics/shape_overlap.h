// Exact overlap tests between the world-space shapes of colliders and query volumes (boxes,
// spheres, capsules). Used by the overlap queries and the trigger pass after the broadphase has
// picked the candidates.
#pragma once

#include <glm/mat3x3.hpp>

#include "host/math.h"
#include "host/physics/physics_object.h"

namespace crumble::host {

struct WorldShape {
  ShapeKind kind = ShapeKind::Box;
  Vec3 center{0.0f};
  /// Columns are the shape's own axes in world space.
  glm::mat3 basis{1.0f};
  /// Box half sizes.
  Vec3 halfExtents{0.0f};
  /// Sphere and capsule radius.
  float radius = 0.0f;
  /// Capsule: half the length of the segment between its two end centres.
  float halfSegment = 0.0f;
  /// Capsule axis: 0 x, 1 y, 2 z.
  int axis = 1;

  Vec3 SegmentStart() const { return center - basis[axis] * halfSegment; }
  Vec3 SegmentEnd() const { return center + basis[axis] * halfSegment; }
};

WorldShape MakeSphere(Vec3 center, float radius);
WorldShape MakeBox(Vec3 center, Vec3 halfExtents, Quat rotation);
/// The world shape of an object at its current pose.
WorldShape WorldShapeOf(const PhysicsObject& object);

/// True when the two shapes touch or overlap (touching faces count).
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

/// Squared distance from a point to a box (0 inside).
float PointBoxDistanceSquared(Vec3 point, const WorldShape& box);

}  // namespace crumble::host
