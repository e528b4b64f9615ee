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

struct MeshSearch;

// One copy for the whole program, reused by every attack. The two attack collections are emptied
// at the start and at the end of every voxel attack, so they never hold anything between calls.
struct Scratch {
  // The attached voxels an attack found, by builder.
  tsl::ordered_map<VoxelMeshCollider*, std::vector<Vec3i>> collidersByMesh;
  std::vector<VoxelCollider*> detachedVoxelsColliders;
  // The island searches now running, at most one per mesh.
  std::vector<std::shared_ptr<MeshSearch>> searches;
};

Scratch& Shared() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

/// The values one group of an attack fixes, kept by its selection predicate and island callback.
struct DestructionHelper::AttackGroup {
  host::Ref<VoxelMeshCollider> builder;
  /// The attacker, credited for what its group deletes unseen.
  host::Ref<DestructionHelper> helper;
  float scaleFactor = 1.0f;
  int subdivision = 1;
  int creationFactor = 4;
  bool isVisible = true;
  int index = 0;
  /// Credited for the attack's own voxels and, as they come, for the islands its group receives.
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

// The island search running on one mesh. Every attack on the mesh while it runs joins it instead of
// starting another: the attack changed the mesh, so the search runs another pass after the one
// under way, and that pass finds what the attack cut off. A pass belongs to the group of the latest
// attack made before the pass read the mesh: that attack's values knock its islands loose and its
// attacker is credited for them; the pass under way keeps its group. The search knows its
// mesh only by its lifetime, never by its address: a mesh that is gone (its scene unloaded) cannot
// be mistaken for a new mesh at the same address.
struct MeshSearch {
  host::Lifetime mesh;
  /// Whether a pass has called back yet (until then the mesh is "currently detaching").
  bool calledBack = false;
  /// Receives the islands of the pass under way.
  std::shared_ptr<DestructionHelper::AttackGroup> passGroup;
  /// The latest attack's group; the next pass to start takes it.
  std::shared_ptr<DestructionHelper::AttackGroup> latestGroup;
};

bool SameOwner(const host::Lifetime& a, const host::Lifetime& b) { return !a.owner_before(b) && !b.owner_before(a); }

void ForgetGoneMeshes() {
  std::erase_if(Shared().searches, [](const auto& search) { return search->mesh.expired(); });
}

MeshSearch* RunningSearchOf(const VoxelMesh& mesh) {
  ForgetGoneMeshes();
  host::Lifetime life = mesh.GetLifetime();
  for (const auto& search : Shared().searches)
    if (SameOwner(search->mesh, life)) return search.get();
  return nullptr;
}

void ForgetSearch(const std::weak_ptr<MeshSearch>& search) {
  std::shared_ptr<MeshSearch> entry = search.lock();
  if (entry) std::erase(Shared().searches, entry);
}

host::Routine IslandSearchRoutine(host::Routine search, host::Lifetime mesh, std::weak_ptr<MeshSearch> state) {
  // Runs the mesh's search. It also stops (without calling back) when this helper's object is
  // deactivated (its body died) or destroyed, or when its mesh is destroyed: however it ends, the
  // mesh is free for the next attack to start a new search.
  struct ForgetOnEnd {
    std::weak_ptr<MeshSearch> state;
    ~ForgetOnEnd() { ForgetSearch(state); }
  } guard{std::move(state)};
  // The search's first step walks every voxel of the mesh: it starts in the frame after the
  // attack, which has enough to do with the voxels it broke. (The search needs frames anyway.)
  co_await host::NextFrame{};
  if (mesh.expired()) co_return;
  co_await std::move(search);
}

/// +1 or −1 with equal odds (a zero draw counts as +1).
float RandomSign() { return host::Rng().Range(-1.0f, 1.0f) >= 0.0f ? 1.0f : -1.0f; }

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
  s.searches.clear();
}

size_t DestructionHelper::CurrentlyDetachingCount() {
  ForgetGoneMeshes();
  const auto& searches = Shared().searches;
  return size_t(
      std::count_if(searches.begin(), searches.end(), [](const auto& search) { return !search->calledBack; }));
}

bool DestructionHelper::IsCurrentlyDetaching(const VoxelMesh* mesh) {
  const MeshSearch* search = mesh ? RunningSearchOf(*mesh) : nullptr;
  return search && !search->calledBack;
}

size_t DestructionHelper::IslandSearchCount() {
  ForgetGoneMeshes();
  return Shared().searches.size();
}

bool DestructionHelper::IsSearchingIslands(const VoxelMesh* mesh) { return mesh && RunningSearchOf(*mesh); }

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
    group->helper.Reset(this);
    group->scaleFactor = std::max(expectedSize / mesh->VoxelSize(), 1.0f);
    // An attached box's edge is its mesh's voxel size.
    group->subdivision = int(mesh->VoxelSize() * group->scaleFactor / expectedSize);
    group->creationFactor = CreationFactorOf(group->scaleFactor);
    group->isVisible = visible;
    builder->DetachVoxels(voxels, &s.detachedVoxelsColliders, group->scaleFactor,
                          [group](Vec3i) { return group->Select(); });
    virtuallyDetachedCount += group->virtuallyDetached;
    if (MeshSearch* running = RunningSearchOf(*mesh))
      running->latestGroup = group;
    else
      StartIslandSearch(*mesh, group);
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
  auto search = std::make_shared<MeshSearch>();
  search->mesh = mesh.GetLifetime();
  search->passGroup = group;
  search->latestGroup = group;
  Shared().searches.push_back(search);
  auto onPassStart = [search] { search->passGroup = search->latestGroup; };
  auto onIslands = [search](std::vector<Vec3i>& voxels) {
    search->calledBack = true;
    KnockIslandsLoose(*search->passGroup, voxels);
  };
  host::RoutineHandle handle = StartRoutine(IslandSearchRoutine(
      mesh.GetVoxelIslands(std::move(onIslands), std::move(onPassStart)), mesh.GetLifetime(), search));
  // A helper whose object is inactive starts nothing: the mesh stays free.
  if (!handle.IsRunning()) ForgetSearch(search);
}

void DestructionHelper::KnockIslandsLoose(AttackGroup& group, const std::vector<Vec3i>& voxels) {
  VoxelMeshCollider* builder = group.builder.Get();
  if (!builder) return;
  auto loose = host::ListPool<VoxelCollider*>::Get();
  int creditedBefore = group.virtuallyDetached;
  builder->DetachVoxels(voxels, loose.Get(), group.scaleFactor, [&group](Vec3i) { return group.Select(); });
  // An attacker off screen is credited for the islands too: a collapsing house is most of what an
  // attack breaks, and deleted unseen without credit it would leave the attacker no growth at all.
  // A body that has died since its attack is credited nothing.
  int credited = group.virtuallyDetached - creditedBefore;
  if (DestructionHelper* helper = group.helper.Get();
      helper && helper->GameObject().ActiveInHierarchy() && credited > 0)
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
}

}  // namespace crumble
