// What every attack does (DestroyInRadius): in a sphere around the attacking body it either kills
// the other bodies not larger than the attacker, or, when no other body is near, breaks the level's
// voxels inside it. Of the broken voxels one in `creationFactor` becomes a falling piece (sized by
// the attacker's voxels) and the rest are deleted; an attacker off screen makes no pieces at all
// and is credited at once (OnVoxelsDeletedBecauseInvisibility) with the voxels it would have
// gathered. Each hit mesh also gets an island search, at most one at a time: a later attack on a
// mesh being searched joins that search, whose next pass then belongs to the later attack's group.
// The voxels that lost their support are knocked loose the same way (off screen credited as they
// are deleted).
// Main thread only; the scratch state and the set of meshes being searched are shared by every
// helper (static), and that set knows each mesh by its lifetime, so it never keeps a mesh alive.
#pragma once

#include <memory>
#include <vector>

#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/physics/layer_matrix.h"
#include "host/ref.h"

namespace crumble {

class CharacterController;
class FrustrumChecker;
class VoxelMesh;
class VoxelMeshCollider;
class VoxelCollider;

class DestructionHelper : public host::Component {
 public:
  /// The attacker's on-screen checker; absent counts as visible.
  host::Ref<FrustrumChecker> Visibility;
  /// Layers of attached voxel boxes.
  host::LayerMask StaticVoxelsMask = 0;
  /// Layers of the bodies' own colliders (exactly one collider per body).
  host::LayerMask CharactersMask = 0;

  /// Raised at the end of every voxel attack with the count credited for hidden pieces (also 0).
  host::Event<int> OnVoxelsDeletedBecauseInvisibility;
  /// Raised once after every kill of a body that was not already breaking up.
  host::Event<> OnKill;

  /// The attack sphere around pos. expectedSize is the attacker's voxel size [Limit: > 0, else
  /// std::invalid_argument]; ignoreBackwards spares bodies behind the attacker. True when a body
  /// was in range or at least one attached voxel lay in the sphere.
  bool DestroyInRadius(Vec3 pos, float expectedSize, float radius, bool ignoreBackwards);

  /// Empties the shared scratch state (run once at program start).
  static void Clear();

  /// Meshes whose island search has started and has not yet called back (for inspection).
  static size_t CurrentlyDetachingCount();
  static bool IsCurrentlyDetaching(const VoxelMesh* mesh);
  /// Meshes with an island search running, called back or not: at most one search per mesh.
  static size_t IslandSearchCount();
  static bool IsSearchingIslands(const VoxelMesh* mesh);

  void Start() override;

  /// The values one group of an attack (one hit builder) fixes; kept by its island search.
  struct AttackGroup;

 private:
  bool AttackBodies(const std::vector<CharacterController*>& bodies, bool ignoreBackwards);
  bool AttackVoxels(Vec3 pos, float expectedSize, float radius);
  void StartIslandSearch(VoxelMesh& mesh, const std::shared_ptr<AttackGroup>& group);
  static void KnockIslandsLoose(AttackGroup& group, const std::vector<Vec3i>& voxels);

  host::Ref<CharacterController> selfController;
};

}  // namespace crumble
