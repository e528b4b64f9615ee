// The first touch of a moving capsule (or sphere) against a fixed axis-aligned box, in closed form.
//
// Sweeps of a body's capsule and the continuous collision of pieces meet voxel boxes by the
// thousand; the general convex cast walks a box's twelve face triangles with an iterative closest
// point search each. For a capsule whose segment lies along a coordinate axis the test is exact and
// short: the capsule touches the box when its segment's centre is within the radius of the box
// stretched by half the segment along that axis, so the sweep is a moving point against that box
// with rounded edges (Ericson, Real-Time Collision Detection, 5.5.7).
#pragma once

#include <optional>

#include "host/math.h"

namespace crumble::host {

/// A capsule whose segment lies along a coordinate axis; a sphere when halfSegment is 0.
struct AxisCapsule {
  Vec3 center{0.0f};
  /// The axis the segment lies along: 0 x, 1 y, 2 z.
  int axis = 1;
  /// Half the length of the segment between the two end centres. [Units: world] [Limit: >= 0]
  float halfSegment = 0.0f;
  /// [Units: world] [Limit: >= 0]
  float radius = 0.0f;
};

struct SweepHit {
  /// The part of the motion made before the capsule touches the box. [Limit: 0..1]
  float fraction = 1.0f;
  /// Unit normal of the box's surface where they touch, pointing toward the capsule.
  Vec3 normal{0.0f};
  /// Where they touch, on the box's surface.
  Vec3 point{0.0f};
};

/// The first touch of `capsule` moving by `motion` against the box [boxMin, boxMax], or nothing
/// when the move passes it by. A capsule that touches or overlaps the box where it starts touches
/// it at fraction 0, with the normal of the nearest way out.
std::optional<SweepHit> SweepCapsuleBox(const AxisCapsule& capsule, Vec3 motion, Vec3 boxMin, Vec3 boxMax);

}  // namespace crumble::host
