/*
 * Free functions that forward each query to the physics scene of the current engine, leaving the
 * search itself to PhysicsScene. They hold no state of their own.
 */
#include "host/physics/physics.h"

#include "host/engine.h"
#include "host/physics/physics_scene.h"

namespace crumble::host {

namespace {
// Looked up on each call rather than kept, so a query follows whichever engine is current.
PhysicsScene& Current() { return PhysicsScene::Of(Engine::Current()); }
}  // namespace

std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerMask mask) {
  std::vector<Collider*> results;
  Current().OverlapSphere(center, radius, mask, results);
  return results;
}

int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& results) {
  return Current().OverlapSphere(center, radius, mask, results);
}

int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<ColliderHit>& results) {
  return Current().OverlapSphere(center, radius, mask, results);
}

int OverlapSphereNonAlloc(Vec3 center, float radius, std::span<Collider*> results, LayerMask mask) {
  return Current().OverlapSphere(center, radius, mask, results);
}

// The scene takes the orientation before the mask and the results last, unlike this signature.
int OverlapBoxNonAlloc(Vec3 center, Vec3 halfExtents, std::span<Collider*> results, Quat orientation, LayerMask mask) {
  return Current().OverlapBox(center, halfExtents, orientation, mask, results);
}

}  // namespace crumble::host
