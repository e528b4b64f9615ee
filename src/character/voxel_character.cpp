// Index: 1. registration and set-up  2. stages  3. the per-frame loop (scan and claim, flights,
// colour fades, evolution)  4. free-slot searches and virtual growth  5. break-up.
#include "character/voxel_character.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "control/character_controller.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/mesh_renderer.h"
#include "host/object_template.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/random.h"
#include "host/render/primitive_meshes.h"
#include "host/scene_object.h"
#include "host/transform.h"
#include "physics/destruction_helper.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_colliders_pool.h"
#include "physics/voxel_mesh_collider.h"
#include "util/bezier.h"
#include "util/position_constraint_helper.h"
#include "voxels/voxel_mesh.h"

namespace crumble {

// --- 1. Registration and set-up -------------------------------------------------------------------

namespace {
// Initialising this constant performs the registration, so no other code has to call it.
const bool registered = host::RegisterComponent<VoxelCharacter>("VoxelCharacter", [](auto& type) {
  type.Field("ConsumeRadiusFactor", &VoxelCharacter::ConsumeRadiusFactor, host::Between(0, 100))
      .Field("ConsumeTimeRange", &VoxelCharacter::ConsumeTimeRange, host::Between(0, 3600))
      .Field("ColorChangeTimeRange", &VoxelCharacter::ColorChangeTimeRange, host::Between(0, 3600))
      .Field("CharacterColor", &VoxelCharacter::CharacterColor, host::Between(0, 1))
      .Field("SearchMask", &VoxelCharacter::SearchMask)
      .Field("GatheringDelay", &VoxelCharacter::GatheringDelay, host::Between(0, 3600))
      .Field("ScanFrequency", &VoxelCharacter::ScanFrequency, host::Between(0, 3600))
      .Field("ScanBufferSize", &VoxelCharacter::ScanBufferSize, host::Between(0, 65536))
      .Field("innerCube", &VoxelCharacter::innerCube)
      .Field("voxelsRenderer", &VoxelCharacter::voxelsRenderer)
      .Field("innerCubeRenderer", &VoxelCharacter::innerCubeRenderer)
      .Field("flyingVoxelsTemplate", &VoxelCharacter::flyingVoxelsTemplate)
      .Field("destructionVoxelsTemplate", &VoxelCharacter::destructionVoxelsTemplate)
      .Field("evolutionStages", &VoxelCharacter::evolutionStages)
      .Field("destructionHelper", &VoxelCharacter::destructionHelper);
});

// Stands in wherever a voxel's own colour cannot be read.
constexpr Rgba White{1.0f, 1.0f, 1.0f, 1.0f};

/// +1 or −1 with equal odds (a zero draw counts as +1).
float RandomSign() { return host::Rng().Range(-1.0f, 1.0f) >= 0.0f ? 1.0f : -1.0f; }

float RandomIn(Vec2 range) { return host::Rng().Range(range.x, range.y); }

/// How far along a timed change is, clamped to [0, 1]. A change of no duration is still at its
/// start in the frame it began (a flight is drawn where it was gathered, a fade shows its first
/// colour) and complete once any time has passed.
float ElapsedFraction(float elapsed, float duration) {
  if (elapsed <= 0.0f) return 0.0f;
  // Written as a negation so that a NaN duration is caught along with zero and negative ones
  // before the division.
  if (!(duration > 0.0f)) return 1.0f;
  return std::clamp(elapsed / duration, 0.0f, 1.0f);
}

/// Bodies, flights and debris start empty: a mesh without an authored asset gets an empty one, so
/// that voxels can be created in it.
void EnsureEmptyAsset(VoxelMesh& mesh) {
  if (!mesh.GetVoxelMeshAsset()) mesh.SetVoxelMeshAsset(std::make_shared<VoxelMeshAsset>());
}

/// Instantiates a template at the root of `owner`'s scene (not of whichever scene is active).
host::SceneObject* InstantiateBeside(const host::ObjectTemplate& objectTemplate, host::SceneObject& owner) {
  host::SceneObject* object = host::Instantiate(objectTemplate, &owner);
  object->SetParent(nullptr, false);
  return object;
}
}  // namespace

// The shell's own size wins, the stage's is the fallback, and 0 means that neither exists.
float VoxelCharacter::CurrentVoxelSize() const {
  if (const VoxelMesh* shell = voxelsRenderer.Get()) return shell->VoxelSize();
  return activeCharacterData ? activeCharacterData->VoxelSize() : 0.0f;
}

void VoxelCharacter::Start() {
  evolutionStep = 0;
  movingVoxels.clear();
  colorChangingVoxels.clear();
  nearestVoxels.assign(size_t(std::max(0, ScanBufferSize)), nullptr);
  if (host::MeshRenderer* cube = innerCubeRenderer.Get()) {
    cube->MaterialColor = CharacterColor;
    host::MeshFilter* filter = cube->Filter();
    // The cube has an edge of 1, so the scale set in SetupCharacter is directly the body's size.
    if (filter && !filter->SharedMesh) filter->SharedMesh = host::CreateCubeMesh(1.0f);
  }
  if (!evolutionStages.empty() && evolutionStages.front()) SetupCharacter(evolutionStages.front());
  if (crumble::DestructionHelper* helper = destructionHelper.Get()) {
    // Voxels the helper deletes as invisible are credited to this body without any flight.
    helper->OnVoxelsDeletedBecauseInvisibility.Subscribe(GetLifetime(), [this](int count) { ConsumeVirtually(count); });
    helper->OnKill.Subscribe(GetLifetime(), [this] { ++Kills; });
  }
}

void VoxelCharacter::SetupColor(Rgba color) {
  // Affects voxels that land from now on. Shell voxels keep the colour they have, and a running
  // fade keeps the target it was given when its voxel landed.
  CharacterColor = color;
  if (host::MeshRenderer* cube = innerCubeRenderer.Get()) cube->MaterialColor = color;
}

// --- 2. Stages --------------------------------------------------------------------------------------

void VoxelCharacter::ResetCharacterData() {
  if (VoxelMesh* old = flyingVoxelsRenderer.Get()) host::Destroy(&old->GameObject());
  flyingVoxelsRenderer.Reset();
  // Without a template there is no flight mesh. Flights are still timed and still land, only
  // unseen, which is why each use of the mesh tests for null.
  if (flyingVoxelsTemplate) {
    host::SceneObject* flight = InstantiateBeside(*flyingVoxelsTemplate, GameObject());
    flight->GetTransform().SetPosition(GetTransform().Position());
    flyingVoxelsRenderer.Reset(flight->GetComponentInChildren<VoxelMesh>(true));
    if (auto* follow = flight->GetComponentInChildren<PositionConstraintHelper>(true))
      follow->SetOnlyOneSource(GetTransform());
  }
  if (VoxelMesh* shell = voxelsRenderer.Get()) {
    EnsureEmptyAsset(*shell);
    shell->ResetOverride();
  }
  activeCharacterData.reset();
}

void VoxelCharacter::SetupCharacter(std::shared_ptr<VoxelCharacterData> data) {
  ResetCharacterData();
  activeCharacterData = std::move(data);
  // Null data leaves the body without a stage, and Update then does nothing.
  if (!activeCharacterData) return;
  float characterSize = activeCharacterData->CharacterSize();
  float voxelSize = activeCharacterData->VoxelSize();
  if (host::Transform* cube = innerCube.Get()) cube->SetLocalScale(Vec3(characterSize));
  // freeVoxelsPositions must equal the number of false flags in voxelsOccupationState. Both are
  // set here, and each later claim changes the two together.
  freeVoxelsPositions = int(activeCharacterData->Voxels.size());
  voxelsOccupationState.assign(activeCharacterData->Voxels.size(), false);
  if (VoxelMesh* shell = voxelsRenderer.Get()) {
    // Moves the shell's origin by half the body plus half a voxel on each axis: a body of size 3
    // with voxels of size 1 gives -2.
    shell->GetTransform().SetLocalPosition(Vec3(-(characterSize / 2.0f + voxelSize / 2.0f)));
    shell->SetVoxelSize(voxelSize);
  }
  if (VoxelMesh* flight = flyingVoxelsRenderer.Get()) {
    EnsureEmptyAsset(*flight);
    flight->SetVoxelSize(voxelSize);
  }
  // Raised last, so that listeners find the new stage fully set up.
  OnDataChanged.Raise();
}

void VoxelCharacter::Evolve() {
  // The size is cast before the subtraction, since an unsigned 0 - 1 would wrap round. At the last
  // stage the body just stays full.
  if (evolutionStep >= int(evolutionStages.size()) - 1) return;
  // Raised before SetupCharacter, whose OnDataChanged listeners read the step.
  ++evolutionStep;
  SetupCharacter(evolutionStages[size_t(evolutionStep)]);
}

// --- 3. The per-frame loop -------------------------------------------------------------------------

void VoxelCharacter::Update() {
  if (!activeCharacterData) return;
  // One time for the whole frame. A flight begun in the scan is placed by UpdateFlights in the
  // same frame at fraction 0, and a voxel landing there begins its fade in UpdateColorFades the
  // same way.
  float now = host::GameTime();
  // Each stage has its own guard: a failure ends that stage for this frame, the next still runs.
  try {
    ScanAndClaim(now);
  } catch (const std::exception&) {
  }
  try {
    UpdateFlights(now);
  } catch (const std::exception&) {
  }
  try {
    UpdateColorFades(now);
  } catch (const std::exception&) {
  }
  // A full shell is not enough: flights and fades are keyed by cells of the current stage, and
  // evolving replaces the flight mesh, so both lists must drain first.
  if (freeVoxelsPositions <= 0 && movingVoxels.empty() && colorChangingVoxels.empty()) Evolve();
}

void VoxelCharacter::ScanAndClaim(float now) {
  // With ScanFrequency 5 the scan runs on every fifth call; 0 or 1 scans on each.
  if (++framesCounter < ScanFrequency) return;
  framesCounter = 0;
  float radius = ConsumeRadiusFactor * activeCharacterData->CharacterSize();
  int found = host::OverlapSphereNonAlloc(GetTransform().Position(), radius, nearestVoxels, SearchMask);
  for (int i = 0; i < found; ++i) {
    // Once the shell is full, the remaining finds stay in the world.
    if (freeVoxelsPositions <= 0) return;
    VoxelCollider* collider = nearestVoxels[size_t(i)]->GameObject().GetComponent<VoxelCollider>();
    if (!collider) continue;
    // A voxel that came loose only a moment ago is left alone until GatheringDelay has passed.
    if (now - collider->EnabledAt < GatheringDelay) continue;
    ConsumeCollider(*collider, now);
  }
}

void VoxelCharacter::ConsumeCollider(VoxelCollider& collider, float now) {
  // Copied before the collider goes back to its builder, so the values used here do not depend on
  // what the release does to it.
  const VoxelColliderMetadata metadata = collider.Metadata;
  std::optional<Rgba> worldColor;
  if (VoxelMesh* source = metadata.VoxelMesh.Get()) worldColor = source->GetVoxelColor(metadata.VoxelPosition);
  VoxelMeshCollider* builder = metadata.ParentVoxelMeshCollider.Get();
  // Update catches this, which ends the scan for the frame; finds later in the buffer wait for
  // another scan.
  if (!builder) throw std::runtime_error("a loose voxel without its collider builder");
  builder->ReleaseDetachedCollider(&collider);

  Vec3 gatheredAt = collider.GetTransform().Position();
  // How many body voxels fit along the loose voxel's edge, rounded down. An edge of 1.25 against
  // voxels of 0.5 gives 2, hence 2 x 2 = 4 slots. A voxel smaller than the body's gives 0: it
  // fills no slot but is still consumed.
  int worth = int((collider.Scale * collider.Size) / activeCharacterData->VoxelSize());
  // Stops as soon as the shell is full: a voxel worth 2 x 2 that meets 3 free slots fills 3 and
  // scores 3.
  for (int row = 0; row < worth && freeVoxelsPositions > 0; ++row)
    for (int column = 0; column < worth && freeVoxelsPositions > 0; ++column) {
      ++Points;
      int slot = FindNearestVoxelIndex(gatheredAt);
      if (slot < 0) break;
      StartFlight(slot, collider, worldColor.value_or(White), now);
      // Claimed at take-off, not on landing, so the next search cannot send a second voxel to the
      // same slot.
      voxelsOccupationState[size_t(slot)] = true;
      --freeVoxelsPositions;
    }
  OnConsumeVoxel.Raise(collider.Size);
  // Comes last because the collider's transform and size are read up to this point.
  if (VoxelCollidersPool* pool = SingletonVoxelCollidersPool::Pool()) pool->Release(&collider);
}

void VoxelCharacter::StartFlight(int slot, const VoxelCollider& collider, Rgba color, float now) {
  Vec3i cell = activeCharacterData->Voxels[size_t(slot)].GridPosition;
  const host::Transform& from = collider.GetTransform();
  if (VoxelMesh* flight = flyingVoxelsRenderer.Get()) {
    flight->CreateVoxel(cell, color);
    flight->DetachVoxel(cell);
    flight->SetVoxelPosition(cell, Trs(from.Position(), from.Rotation(), Vec3(1.0f)));
  }
  Vec3 start = from.Position();
  Vec3 local = GetTransform().InverseTransformPoint(start);
  Vec3 target = activeCharacterData->GetLocalVoxelPosition(slot);
  Vec3 d = target - local;
  // The control point is the midpoint pushed sideways, at right angles to both the path and the
  // body's up axis. From (0, 0, 0) to (2, 0, 0) it is (1, 0, 2) or (1, 0, -2), depending on the
  // sign. A path straight up or down gets no push and stays straight.
  Vec3 mid = local + 0.5f * d + glm::cross(d, Vec3(0.0f, 1.0f, 0.0f)) * RandomSign();
  // The start is kept in world space and the other two points in the body's, so the curve begins
  // where the voxel lay while its end follows a moving body.
  movingVoxels.push_back(MovingVoxel{cell, start, mid, target, now, RandomIn(ConsumeTimeRange)});
}

void VoxelCharacter::UpdateFlights(float now) {
  if (movingVoxels.empty()) return;
  const host::Transform& body = GetTransform();
  Mat4 localToWorld = body.LocalToWorldMatrix();
  Quat rotation = body.Rotation();
  VoxelMesh* flight = flyingVoxelsRenderer.Get();
  VoxelMesh* shell = voxelsRenderer.Get();
  // Walks backwards, so erasing an entry shifts only those already handled.
  for (int i = int(movingVoxels.size()) - 1; i >= 0; --i) {
    const MovingVoxel& v = movingVoxels[size_t(i)];
    // A flight exactly at its end time is still drawn, at fraction 1, and lands on a later frame.
    if (now > v.StartTime + v.Duration) {
      Rgba color = White;
      if (flight) {
        // Read before the deletion below, since the flight mesh is where the colour is kept.
        color = flight->GetVoxelColor(v.VoxelPosition).value_or(White);
        flight->DeleteVoxel(v.VoxelPosition);
      }
      if (shell) {
        shell->CreateVoxel(v.VoxelPosition, color);
        shell->AttachVoxel(v.VoxelPosition);
      }
      colorChangingVoxels.push_back(
          ColorChangingVoxel{v.VoxelPosition, color, CharacterColor, now, RandomIn(ColorChangeTimeRange)});
      // Ends the life of the reference `v`, so everything needed from it has been used by now.
      movingVoxels.erase(movingVoxels.begin() + i);
      continue;
    }
    // Converted anew each frame with the body's current matrix, which is what bends the flight
    // after a moving body.
    Vec3 p1 = Vec3(localToWorld * Vec4(v.MidPosLocal, 1.0f));
    Vec3 p2 = Vec3(localToWorld * Vec4(v.TargetPosLocal, 1.0f));
    float u = ElapsedFraction(now - v.StartTime, v.Duration);
    Vec3 point = Bezier::GetPoint(v.StartPosWorld, p1, p2, u);
    if (flight) flight->SetVoxelPosition(v.VoxelPosition, Trs(point, rotation, Vec3(1.0f)));
  }
}

void VoxelCharacter::UpdateColorFades(float now) {
  VoxelMesh* shell = voxelsRenderer.Get();
  for (int i = int(colorChangingVoxels.size()) - 1; i >= 0; --i) {
    const ColorChangingVoxel& v = colorChangingVoxels[size_t(i)];
    if (now > v.StartTime + v.Duration) {
      // Sets the exact target, since the last blended frame may have stopped short of it.
      if (shell) shell->SetVoxelColor(v.VoxelPosition, v.TargetColor);
      colorChangingVoxels.erase(colorChangingVoxels.begin() + i);
      continue;
    }
    float fraction = ElapsedFraction(now - v.StartTime, v.Duration);
    if (shell) shell->SetVoxelColor(v.VoxelPosition, glm::mix(v.InitialColor, v.TargetColor, fraction));
  }
}

// --- 4. Free-slot searches and virtual growth ---------------------------------------------------------

int VoxelCharacter::FindFirstFreeVoxel(int startIndex) const {
  // A negative start is taken as 0, and -1 means that no slot from there on is free.
  for (int i = std::max(0, startIndex); i < int(voxelsOccupationState.size()); ++i)
    if (!voxelsOccupationState[size_t(i)]) return i;
  return -1;
}

int VoxelCharacter::FindNearestVoxelIndex(Vec3 worldPosition) const {
  if (!activeCharacterData) return -1;
  try {
    // Compared in the body's local space, where the slot positions are given.
    Vec3 local = GetTransform().InverseTransformPoint(worldPosition);
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < int(voxelsOccupationState.size()); ++i) {
      if (voxelsOccupationState[size_t(i)]) continue;
      Vec3 d = activeCharacterData->GetLocalVoxelPosition(i) - local;
      float distance = glm::dot(d, d);
      // Squared distances order the slots just as well and save the root. The strict comparison
      // gives a tie to the lowest index.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    return best;
  } catch (const std::exception&) {
    return -1;
  }
}

void VoxelCharacter::ConsumeVirtually(int count) {
  // The whole count scores even when the shell has less room: 10 voxels with 4 free slots add 10
  // points and fill 4.
  Points += count;
  if (!activeCharacterData) return;
  VoxelMesh* shell = voxelsRenderer.Get();
  int slot = 0;
  for (int n = 0; n < count && freeVoxelsPositions > 0; ++n) {
    // Resumes from the slot just filled instead of from 0, so the whole call walks the flags once.
    slot = FindFirstFreeVoxel(slot);
    if (slot < 0) return;
    // Created in the body's final colour, as there is no flight to land and no fade to run.
    if (shell) shell->CreateVoxel(activeCharacterData->Voxels[size_t(slot)].GridPosition, CharacterColor);
    voxelsOccupationState[size_t(slot)] = true;
    --freeVoxelsPositions;
  }
}

// --- 5. Break-up -----------------------------------------------------------------------------------

void VoxelCharacter::DestroyCharacter(float minVoxelSize) {
  // A repeated call is ignored, so the break-up runs once. The flag is up at once, while Die
  // follows only after the routine's wait.
  if (isDestroyed) return;
  isDestroyed = true;
  StartRoutine(DestructionRoutine(minVoxelSize));
}

host::Routine VoxelCharacter::DestructionRoutine(float minVoxelSize) {
  // Debris pieces are three times as wide as the larger of the two sizes. Voxels of 0.5 and a
  // minimum of 0.25 give 1.5, so a body of size 6 has n = 4 and breaks into 4 x 4 x 4 = 64 pieces.
  const float s = 3.0f * std::max(activeCharacterData ? activeCharacterData->VoxelSize() : 0.0f, minVoxelSize);
  const float n = std::max((activeCharacterData ? activeCharacterData->CharacterSize() : 0.0f) / s, 1.0f);
  const Vec3 killedAt = GetTransform().Position();

  // A Ref and not a pointer, because the debris may be gone by the time the routine resumes.
  host::Ref<VoxelMeshCollider> destructionVoxelMeshCollider;
  std::vector<Vec3i> voxelsToDetach;
  // The test on s also keeps the loops below from running with an n that came from a division by
  // zero.
  if (destructionVoxelsTemplate && s > 0.0f) {
    host::SceneObject* debris = InstantiateBeside(*destructionVoxelsTemplate, GameObject());
    debris->GetTransform().SetPosition(killedAt);
    VoxelMesh* mesh = debris->GetComponentInChildren<VoxelMesh>(true);
    destructionVoxelMeshCollider.Reset(debris->GetComponentInChildren<VoxelMeshCollider>(true));
    if (mesh) {
      EnsureEmptyAsset(*mesh);
      mesh->SetVoxelSize(s);
      const host::Transform& body = GetTransform();
      // A fractional n rounds up: 4.5 gives 5 pieces along each edge. Since n is at least 1, even
      // a tiny body leaves one piece.
      for (int x = 0; float(x) < n; ++x)
        for (int y = 0; float(y) < n; ++y)
          for (int z = 0; float(z) < n; ++z) {
            // The body's transform places the pieces along its own axes, though each piece itself
            // is left unrotated.
            Vec3 p = body.TransformPoint(Vec3(s * float(x), s * float(y), s * float(z)));
            Vec3i cell(x, y, z);
            voxelsToDetach.push_back(cell);
            mesh->CreateVoxel(cell, CharacterColor);
            mesh->SetVoxelPosition(cell, Trs(p, Quat(1.0f, 0.0f, 0.0f, 0.0f), Vec3(1.0f)));
          }
    }
  }
  for (int i = 0; i < 3; ++i) co_await host::NextFrame{};

  if (VoxelMeshCollider* builder = destructionVoxelMeshCollider.Get()) {
    std::vector<VoxelCollider*> loose;
    builder->DetachVoxels(voxelsToDetach, &loose, 1.0f, {});
    // Thrown from (or pulled toward) where the body is now: it may have moved since the kill.
    const Vec3 center = GetTransform().Position();
    for (VoxelCollider* box : loose) {
      // Two draws in a fixed order (an expression would leave the order to the compiler).
      float magnitude = host::Rng().Range(1.0f, 2.0f) * 60.0f;
      // Between 60 and 120 either way: a positive strength pushes the piece outwards, a negative
      // one pulls it in.
      float strength = magnitude * RandomSign();
      if (host::RigidBody* rigidBody = box->RigidBody.Get()) rigidBody->AddExplosionForce(strength, center, 10.0f);
    }
  }
  // Voxels still on their way vanish together with the flight object.
  if (VoxelMesh* flight = flyingVoxelsRenderer.Get()) flight->GameObject().SetActive(false);
  // Called at the very end, so nothing in the routine touches the body afterwards.
  if (CharacterController* controller = GameObject().GetComponentInParent<CharacterController>()) controller->Die();
}

}  // namespace crumble
