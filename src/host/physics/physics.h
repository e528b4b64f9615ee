// Physics queries for game code, on the current engine's physics world. A layer mask selects the
// layers of the colliders found (LayerBit(6) | LayerBit(7), AllLayers). Every collider whose shape
// touches the volume is found, triggers included; the order is stable for a given world.
// Main thread only; the colliders found are owned by their objects (valid until destroyed), and the
// result vector or buffer belongs to the caller.
#pragma once

#include <span>
#include <vector>

#include "host/math.h"
#include "host/physics/layer_matrix.h"

namespace crumble::host {

class Collider;

/// One shape a query found: the collider, for a BoxSetCollider the box (-1 for other colliders),
/// and the world bounds of what was hit (the box's own for a box of a set).
struct ColliderHit {
  Collider* collider = nullptr;
  int box = -1;
  Aabb bounds;
};

/// Every collider touching the sphere. [Units: world]
std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerMask mask = AllLayers);
/// The same into `results` (cleared first); returns the count. No allocation once `results` has
/// grown to the largest answer.
int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& results);
/// The same as hits, which say which box of a BoxSetCollider was found (a set is named once per
/// box in the lists of colliders).
int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<ColliderHit>& results);
/// Into a caller's buffer: stops when it is full and returns the count stored.
int OverlapSphereNonAlloc(Vec3 center, float radius, std::span<Collider*> results, LayerMask mask = AllLayers);
/// Colliders touching a box of half sizes `halfExtents` turned by `orientation`, into a buffer.
int OverlapBoxNonAlloc(Vec3 center, Vec3 halfExtents, std::span<Collider*> results, Quat orientation = Quat(1, 0, 0, 0),
                       LayerMask mask = AllLayers);

}  // namespace crumble::host
