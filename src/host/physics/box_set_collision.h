// How Bullet sees a BoxSet: a shape of the user concave type whose boxes are found through the
// set's own grid, and a collision algorithm that gives each box near a convex body its own box-box
// (or box-capsule, box-sphere) algorithm and contact manifold, exactly as a separate box would get.
// Sweeps and ray tests see the boxes as their faces' triangles.
//
// Main thread only; the shape refers to its set (both owned by one PhysicsObject).
#pragma once

#include <memory>

class btCollisionDispatcher;
class btCollisionShape;

namespace crumble::host {

class BoxSet;

/// The Bullet shape of a set; the set's object must stay at the origin, unrotated.
std::unique_ptr<btCollisionShape> MakeBoxSetShape(const BoxSet& set);
/// Makes the dispatcher use the box set algorithm for every convex shape against a set.
void RegisterBoxSetCollisions(btCollisionDispatcher& dispatcher);

}  // namespace crumble::host
