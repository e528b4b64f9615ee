// The physics of one engine: its PhysicsWorld, the colliders in it, and the frame work that ties
// them to the scene objects. Made on first use as a service of the engine; its layer matrix comes
// from physics.json in the content folder (the default matrix, every layer colliding, when the
// file is absent; a ContentError when it is bad).
//
// Each fixed step (Engine::OnPhysicsStep, after FixedUpdate):
//   1. objects whose transform or layer changed move their colliders (a teleport for a body);
//   2. the Bullet step;
//   3. simulated bodies that moved write their pose to their transform (not interpolated ones);
//   4. trigger contacts that began are sent to every component of both objects.
// Each frame, after the fixed steps: interpolated bodies write a pose blended between the last two
// steps. Queries see the colliders entered so far and every moved transform.
//
// Main thread only; the engine owns its physics scene (a service), and the colliders its queries
// return are owned by their objects, valid until destroyed.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "host/physics/physics.h"
#include "host/physics/physics_world.h"
#include "host/transform.h"

namespace crumble::host {

class Collider;
class Engine;
class SceneObject;

class PhysicsScene final : public ObjectChangeListener {
 public:
  /// Made by Engine::Service for the current engine.
  PhysicsScene();
  ~PhysicsScene();
  PhysicsScene(const PhysicsScene&) = delete;
  PhysicsScene& operator=(const PhysicsScene&) = delete;

  /// The physics of an engine, made on first use.
  static PhysicsScene& Of(Engine& engine);
  /// The physics of an engine if it was made.
  static PhysicsScene* Find(Engine& engine);

  PhysicsWorld& World() { return world_; }

  // --- Frame ----------------------------------------------------------------------------------
  void Step(float seconds);
  /// Draws interpolated bodies between the last two steps, `alpha` of the way (0..1).
  void Interpolate(float alpha);
  /// Applies the transform and layer changes of objects since the last call.
  void FollowMovedObjects();

  // --- Queries (colliders by layer mask; see PhysicsWorld) -------------------------------------
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<Collider*>& results);
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::span<Collider*> results);
  int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask, std::span<Collider*> results);
  int OverlapSphere(Vec3 center, float radius, LayerMask mask, std::vector<ColliderHit>& results);
  /// The same without first following moved objects: it sees them where they were last followed
  /// and changes nothing in the world. For observers of a run that must not alter it (following
  /// an object wakes what rested near it, sooner than the step would have).
  int OverlapSphereAsFollowed(Vec3 center, float radius, LayerMask mask, std::vector<ColliderHit>& results) const;

  // --- Used by the components -----------------------------------------------------------------
  void Enter(Collider& collider);
  void Leave(Collider& collider);
  /// A body was placed through its RigidBody: its transform follows after the next step.
  void PlacedByBody(Collider& collider);
  void OnObjectChanged(SceneObject& object) override;

 private:
  void WriteBackPoses();
  void SendTriggerContacts();

  Engine& engine_;
  PhysicsWorld world_;
  std::vector<SceneObject*> moved_;
  std::vector<Collider*> placedByBody_;
  mutable std::vector<QueryHit> scratch_;
  SceneObject* writing_ = nullptr;  // the object whose transform physics is writing
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace crumble::host
