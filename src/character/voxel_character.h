// The voxel body of one participant: a one-colour inner cube wrapped in a shell one voxel thick.
// Each frame it gathers loose voxels near it (every ScanFrequency frames), claims the nearest free
// shell slot for each body voxel a gathered voxel is worth, flies a copy of the voxel along a curve
// into its slot, and fades arrived voxels to the body's colour. When every slot is filled and
// nothing is in flight or fading it evolves: the shell is emptied and the inner cube grows to the
// next stage's CharacterSize. It keeps the participant's Points and Kills, and announces every
// change of stage through OnDataChanged. A killed body breaks into debris (DestroyCharacter).
//
// Object layout: the body's object is its centre and orientation; the shell mesh (voxelsRenderer)
// is a child offset by −(CharacterSize + VoxelSize)/2 on every axis, so that the voxel of grid cell
// c is centred on the slot whose GridPosition is c.
//
// Main thread only; the lists it returns are the body's own and change with its next Update, Data()
// points at a stage the body shares with the asset store, and what it reaches through a Ref is
// owned by its object.
#pragma once

#include <memory>
#include <vector>

#include "character/moving_voxel.h"
#include "character/voxel_character_data.h"
#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/physics/layer_matrix.h"
#include "host/ref.h"

namespace crumble {

namespace host {
class MeshRenderer;
class ObjectTemplate;
class Transform;
}  // namespace host
class VoxelMesh;
class VoxelMeshCollider;
class VoxelCollider;
class DestructionHelper;

class VoxelCharacter : public host::Component {
 public:
  // --- Authored settings -------------------------------------------------------------------------
  /// Gathering radius as a multiple of the active stage's CharacterSize.
  float ConsumeRadiusFactor = 2.0f;
  /// Flight duration: uniform between x and y. [Units: seconds]
  Vec2 ConsumeTimeRange{0.0f, 0.0f};
  /// Colour fade duration: uniform between x and y. [Units: seconds]
  Vec2 ColorChangeTimeRange{0.0f, 0.0f};
  /// The body's colour; also set by SetupColor.
  Rgba CharacterColor{0.0f, 0.0f, 0.0f, 0.0f};
  /// Physics layers searched for loose voxels.
  host::LayerMask SearchMask = 0;
  /// Age a loose voxel must reach before it can be gathered. [Units: seconds]
  float GatheringDelay = 0.0f;
  /// The gathering scan runs once every this many frames.
  int ScanFrequency = 6;
  /// Most colliders one scan looks at.
  int ScanBufferSize = 12;
  host::Ref<host::Transform> innerCube;
  /// The shell mesh: a child of the body with an empty asset.
  host::Ref<VoxelMesh> voxelsRenderer;
  host::Ref<host::MeshRenderer> innerCubeRenderer;
  /// The flight mesh: a VoxelMesh with an empty asset and a PositionConstraintHelper.
  std::shared_ptr<host::ObjectTemplate> flyingVoxelsTemplate;
  /// The debris mesh: an empty VoxelMesh with its VoxelMeshCollider.
  std::shared_ptr<host::ObjectTemplate> destructionVoxelsTemplate;
  /// The stages in order; index 0 is the starting stage.
  std::vector<std::shared_ptr<VoxelCharacterData>> evolutionStages;
  /// Optional: credits hidden attacks (ConsumeVirtually) and counts kills.
  host::Ref<crumble::DestructionHelper> destructionHelper;

  // --- State read and written by others -----------------------------------------------------------
  int Points = 0;
  int Kills = 0;

  /// Set once the body has been destroyed (its break-up started). Hides Component::IsDestroyed,
  /// which tells whether the component itself has been destroyed.
  bool IsDestroyed() const { return isDestroyed; }
  /// The active stage (null before the first setup).
  const VoxelCharacterData* Data() const { return activeCharacterData.get(); }
  /// The shell mesh's voxel size: the active stage's VoxelSize once set up. [Units: world]
  float CurrentVoxelSize() const;
  host::Transform* InnerCube() const { return innerCube.Get(); }
  int EvolutionStep() const { return evolutionStep; }
  /// Slots of the active stage not yet claimed.
  int FreeVoxelsPositions() const { return freeVoxelsPositions; }
  const std::vector<bool>& VoxelsOccupationState() const { return voxelsOccupationState; }
  const std::vector<MovingVoxel>& MovingVoxels() const { return movingVoxels; }
  const std::vector<ColorChangingVoxel>& ColorChangingVoxels() const { return colorChangingVoxels; }
  /// The flight mesh of the active stage.
  VoxelMesh* FlyingVoxelsRenderer() const { return flyingVoxelsRenderer.Get(); }

  /// Raised at the end of every SetupCharacter: once before the first frame, once per evolution.
  host::Event<> OnDataChanged;
  /// Raised for every loose voxel gathered, with that voxel's collider Size.
  host::Event<float> OnConsumeVoxel;

  // --- Operations --------------------------------------------------------------------------------
  void SetupColor(Rgba color);
  /// Makes `data` the active stage: new flight mesh, empty shell, inner cube scaled, all slots free.
  void SetupCharacter(std::shared_ptr<VoxelCharacterData> data);
  /// Replaces the flight mesh and empties the shell mesh.
  void ResetCharacterData();
  /// Grows without flights: count points, and up to count free slots filled in index order.
  void ConsumeVirtually(int count);
  /// The lowest free slot index ≥ startIndex, or −1.
  int FindFirstFreeVoxel(int startIndex = 0) const;
  /// The free slot nearest to a world point (the lower index on a tie), or −1.
  int FindNearestVoxelIndex(Vec3 worldPosition) const;
  /// Advances to the next stage if there is one.
  void Evolve();
  /// Starts the break-up into debris no smaller than minVoxelSize; later calls do nothing.
  void DestroyCharacter(float minVoxelSize);

  void Start() override;
  void Update() override;

 private:
  void ScanAndClaim(float now);
  void ConsumeCollider(VoxelCollider& collider, float now);
  void StartFlight(int slot, const VoxelCollider& collider, Rgba color, float now);
  void UpdateFlights(float now);
  void UpdateColorFades(float now);
  host::Routine DestructionRoutine(float minVoxelSize);

  bool isDestroyed = false;
  int evolutionStep = 0;
  std::shared_ptr<VoxelCharacterData> activeCharacterData;
  int freeVoxelsPositions = 0;
  std::vector<bool> voxelsOccupationState;
  host::Ref<VoxelMesh> flyingVoxelsRenderer;
  std::vector<host::Collider*> nearestVoxels;  // the scan buffer
  int framesCounter = 0;
  std::vector<MovingVoxel> movingVoxels;
  std::vector<ColorChangingVoxel> colorChangingVoxels;
};

}  // namespace crumble
