// Index: 1. shared scratch state  2. DestroyInRadius (body and voxel attacks)  3. island searches.
#include "physics/destruction_helper.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include <tsl/ordered_map.h>

#include "character/voxel_character.h"
#include "control/character_controller.h"
#include "host/collection_pools.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/random.h"
#include "host/scene_object.h"
#include "host/startup.h"
#include "host/transform.h"
#include "physics/frustrum_checker.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_mesh_collider.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

namespace {

const bool registered = host::RegisterComponent<DestructionHelper>("DestructionHelper", [](auto& type) {
  type.Field("Visibility", &DestructionHelper::Visibility)
      .Field("StaticVoxelsMask", &DestructionHelper::StaticVoxelsMask)
      .Field("CharactersMask", &DestructionHelper::CharactersMask);
});
const bool clearRegistered = host::RegisterStartupHook(host::StartupPhase::SubsystemRegistration,
                                                       "DestructionHelper.Clear", &DestructionHelper::Clear);

// --- 1. Shared scratch state ---------------------------------------------------------------------

/// One started island search: whether it has called back yet.
struct SearchState {
  bool calledBack = false;
};

// One copy for the whole program, reused by every attack. The two attack collections are emptied
// at the start and at the end of every voxel attack, so they never hold anything between calls.
// The set of meshes being searched knows each mesh only by its lifetime, never by its address: an
// entry of a mesh that is gone (its scene unloaded) reads as absent and cannot be mistaken for a
// new mesh at the same address. Each entry also names the search that made it, so that only that
// search takes it out again.
struct DetachingEntry {
  host::Lifetime mesh;
  std::shared_ptr<const SearchState> search;
};

struct Scratch {
  // The attached voxels an attack found, by builder.
  tsl::ordered_map<VoxelMeshCollider*, std::vector<Vec3i>> collidersByMesh;
  std::vector<VoxelCollider*> detachedVoxelsColliders;
  std::vector<DetachingEntry> currentlyDetachingMeshes;
};

Scratch& Shared() {
  static Scratch scratch;
  return scratch;
}

bool SameOwner(const host::Lifetime& a, const host::Lifetime& b) { return !a.owner_before(b) && !b.owner_before(a); }

void ForgetGoneMeshes() {
  std::erase_if(Shared().currentlyDetachingMeshes, [](const DetachingEntry& entry) { return entry.mesh.expired(); });
}

bool IsDetaching(const VoxelMesh& mesh) {
  ForgetGoneMeshes();
  host::Lifetime life = mesh.GetLifetime();
  const auto& set = Shared().currentlyDetachingMeshes;
  return std::any_of(set.begin(), set.end(), [&](const DetachingEntry& entry) { return SameOwner(entry.mesh, life); });
}

void AddDetaching(const VoxelMesh& mesh, std::shared_ptr<const SearchState> search) {
  Shared().currentlyDetachingMeshes.push_back({mesh.GetLifetime(), std::move(search)});
}

/// Takes out the entry of one search (if it is still there).
void RemoveDetaching(const SearchState* search) {
  std::erase_if(Shared().currentlyDetachingMeshes,
                [&](const DetachingEntry& entry) { return entry.search.get() == search; });
  ForgetGoneMeshes();
}

host::Routine IslandSearchRoutine(host::Routine search, host::Lifetime mesh, std::shared_ptr<SearchState> state) {
  // Runs the mesh's search. It stops without calling back when this helper's object is
  // deactivated (its body died) or destroyed, or when its mesh is destroyed; the mesh must not
  // stay marked as searched for ever then.
  struct ForgetUnlessCalledBack {
    std::shared_ptr<SearchState> state;
    ~ForgetUnlessCalledBack() {
      if (!state->calledBack) RemoveDetaching(state.get());
    }
  } guard{std::move(state)};
  // The search's first step walks every voxel of the mesh: it starts in the frame after the
  // attack, which has enough to do with the voxels it broke. (The search needs frames anyway.)
  co_await host::NextFrame{};
  if (mesh.expired()) co_return;
  co_await std::move(search);
}

/// +1 or −1 with equal odds (a zero draw counts as +1).
float RandomSign() { return host::Rng().Range(-1.0f, 1.0f) >= 0.0f ? 1.0f : -1.0f; }

}  // namespace

/// The values one group of an attack fixes, kept by its selection predicate and island callback.
struct DestructionHelper::AttackGroup {
  host::Ref<VoxelMeshCollider> builder;
  float scaleFactor = 1.0f;
  int subdivision = 1;
  int creationFactor = 4;
  bool isVisible = true;
  int index = 0;
  /// Credited for the attack's own voxels and, as they come, for the islands of its search.
  int virtuallyDetached = 0;

  /// Called once per voxel in list order: true deletes the voxel, false makes it a falling piece.
  bool Select() {
    bool selected = index % creationFactor == 0;
    ++index;
    if (!isVisible && selected) virtuallyDetached += subdivision * subdivision;
    return !(selected && isVisible);
  }
};

namespace {

/// 4 × the cube of the piece scale, truncated; saturated so that a huge scale cannot overflow into
/// a zero or negative factor.
int CreationFactorOf(float scaleFactor) {
  constexpr int maxCube = std::numeric_limits<int>::max() / 4;
  float cube = scaleFactor * scaleFactor * scaleFactor;
  return 4 * (cube < float(maxCube) ? int(cube) : maxCube);
}

}  // namespace

void DestructionHelper::Clear() {
  Scratch& s = Shared();
  s.collidersByMesh.clear();
  s.detachedVoxelsColliders.clear();
  s.currentlyDetachingMeshes.clear();
}

size_t DestructionHelper::CurrentlyDetachingCount() {
  ForgetGoneMeshes();
  return Shared().currentlyDetachingMeshes.size();
}

bool DestructionHelper::IsCurrentlyDetaching(const VoxelMesh* mesh) { return mesh && IsDetaching(*mesh); }

void DestructionHelper::Start() { selfController.Reset(GameObject().GetComponentInParent<CharacterController>()); }

// --- 2. DestroyInRadius ----------------------------------------------------------------------------

bool DestructionHelper::DestroyInRadius(Vec3 pos, float expectedSize, float radius, bool ignoreBackwards) {
  // A size of zero would make the piece ratio infinite (and the selection divide by zero).
  if (!(expectedSize > 0.0f)) throw std::invalid_argument("DestroyInRadius: expectedSize must be positive");
  std::vector<host::Collider*> hits;
  host::OverlapSphere(pos, radius, CharactersMask, hits);
  if (hits.size() >= 2) {
    std::vector<CharacterController*> bodies;
    bodies.reserve(hits.size());
    for (host::Collider* hit : hits) bodies.push_back(hit->GameObject().GetComponent<CharacterController>());
    return AttackBodies(bodies, ignoreBackwards);
  }
  return AttackVoxels(pos, expectedSize, radius);
}

bool DestructionHelper::AttackBodies(const std::vector<CharacterController*>& bodies, bool ignoreBackwards) {
  CharacterController* self = selfController.Get();
  const VoxelCharacterData* own = self && self->Voxel() ? self->Voxel()->Data() : nullptr;
  const host::Transform& attacker = GetTransform();
  for (CharacterController* other : bodies) {
    if (!other || other == self) continue;
    if (ignoreBackwards) {
      float d = glm::dot(attacker.Forward(), other->GetTransform().Position() - attacker.Position());
      if (d < -0.3f) continue;
    }
    const VoxelCharacter* victim = other->Voxel();
    const VoxelCharacterData* theirs = victim ? victim->Data() : nullptr;
    if (!own || !theirs || own->CharacterSize() < theirs->CharacterSize()) continue;
    // A body already breaking up ignores the kill, and it is not counted a second time.
    bool alreadyDestroyed = victim->IsDestroyed();
    other->Kill(own->VoxelSize());
    if (!alreadyDestroyed) OnKill.Raise();
  }
  return true;
}

bool DestructionHelper::AttackVoxels(Vec3 pos, float expectedSize, float radius) {
  std::vector<host::ColliderHit> hits;
  host::OverlapSphere(pos, radius, StaticVoxelsMask, hits);
  Scratch& s = Shared();
  s.collidersByMesh.clear();
  s.detachedVoxelsColliders.clear();
  // Emptied again on the way out, also when knocking voxels loose fails, so that nothing here names
  // a builder or a box once the attack is over.
  struct ClearOnExit {
    Scratch& s;
    ~ClearOnExit() {
      s.collidersByMesh.clear();
      s.detachedVoxelsColliders.clear();
    }
  } clearOnExit{s};
  bool hitAny = false;
  for (const host::ColliderHit& hit : hits) {
    Vec3i voxel;
    VoxelMeshCollider* builder = VoxelMeshCollider::AttachedVoxelOf(hit, voxel);
    if (!builder) continue;
    hitAny = true;
    s.collidersByMesh[builder].push_back(voxel);
  }

  int virtuallyDetachedCount = 0;
  bool visible = !Visibility || Visibility->Visible();
  // Groups in the order their builders first appeared; DetachVoxels touches no other attack state.
  for (auto it = s.collidersByMesh.begin(); it != s.collidersByMesh.end(); ++it) {
    VoxelMeshCollider* builder = it->first;
    const std::vector<Vec3i>& voxels = it->second;
    VoxelMesh* mesh = builder->GetVoxelMesh();
    if (!mesh) continue;
    auto group = std::make_shared<AttackGroup>();
    group->builder.Reset(builder);
    group->scaleFactor = std::max(expectedSize / mesh->VoxelSize(), 1.0f);
    // An attached box's edge is its mesh's voxel size.
    group->subdivision = int(mesh->VoxelSize() * group->scaleFactor / expectedSize);
    group->creationFactor = CreationFactorOf(group->scaleFactor);
    group->isVisible = visible;
    builder->DetachVoxels(voxels, &s.detachedVoxelsColliders, group->scaleFactor,
                          [group](Vec3i) { return group->Select(); });
    virtuallyDetachedCount += group->virtuallyDetached;
    if (!IsDetaching(*mesh)) StartIslandSearch(*mesh, group);
  }

  Vec3 center = GetTransform().Position();
  for (VoxelCollider* box : s.detachedVoxelsColliders) {
    float u = host::Rng().Range(1.0f, 2.0f);
    float strength = u * 30.0f * RandomSign();
    if (host::RigidBody* body = box->RigidBody.Get()) body->AddExplosionForce(strength, center, 10.0f);
  }
  s.collidersByMesh.clear();
  s.detachedVoxelsColliders.clear();
  OnVoxelsDeletedBecauseInvisibility.Raise(virtuallyDetachedCount);
  return hitAny;
}

// --- 3. Island searches ------------------------------------------------------------------------------

void DestructionHelper::StartIslandSearch(VoxelMesh& mesh, const std::shared_ptr<AttackGroup>& group) {
  auto search = std::make_shared<SearchState>();
  AddDetaching(mesh, search);
  // An attacker off screen is credited for the islands too: a collapsing house is most of what an
  // attack breaks, and deleted unseen without credit it would leave the attacker no growth at all.
  host::Ref<DestructionHelper> self;
  self.Reset(this);
  auto onIslands = [group, search, self](std::vector<Vec3i>& voxels) {
    // The mesh leaves the set at the search's first callback, also when knocking the voxels loose
    // fails; later passes of the same search leave alone an entry that a newer search has made.
    struct ReleaseOnFirstCall {
      SearchState* search;
      bool first;
      ~ReleaseOnFirstCall() {
        if (first) RemoveDetaching(search);
      }
    } release{search.get(), !search->calledBack};
    search->calledBack = true;
    VoxelMeshCollider* builder = group->builder.Get();
    if (!builder) return;
    auto loose = host::ListPool<VoxelCollider*>::Get();
    int creditedBefore = group->virtuallyDetached;
    builder->DetachVoxels(voxels, loose.Get(), group->scaleFactor, [group](Vec3i) { return group->Select(); });
    int credited = group->virtuallyDetached - creditedBefore;
    if (DestructionHelper* helper = self.Get(); helper && credited > 0)
      helper->OnVoxelsDeletedBecauseInvisibility.Raise(credited);
    for (VoxelCollider* box : *loose) {
      host::RigidBody* body = box->RigidBody.Get();
      if (!body) continue;
      Vec3 direction = host::Rng().InsideUnitSphere();
      float speed = host::Rng().Range(1.0f, 5.0f);
      body->AddForce(direction * speed, host::ForceMode::VelocityChange);
      Vec3 axis = host::Rng().InsideUnitSphere();
      float spin = host::Rng().Range(10.0f, 300.0f);
      body->SetAngularVelocity(axis * spin);
    }
  };
  host::RoutineHandle handle =
      StartRoutine(IslandSearchRoutine(mesh.GetVoxelIslands(std::move(onIslands)), mesh.GetLifetime(), search));
  // A helper whose object is inactive starts nothing; a search may also end in its first step.
  if (!handle.IsRunning() && !search->calledBack) RemoveDetaching(search.get());
}

}  // namespace crumble
