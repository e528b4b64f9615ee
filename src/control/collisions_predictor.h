// Looks around the body every few frames and reports either an enemy body close ahead (a box
// around the body holds another body's collider) or world voxels close by (a sphere holds an
// attached voxel box). At most one report per check; the enemy check goes first. The controller
// turns the reports into attack intentions.
// Main thread only; the collider passed with each report is owned by its object and is meant for
// use within the event's call.
#pragma once

#include <array>

#include "host/component.h"
#include "host/event.h"
#include "host/physics/layer_matrix.h"
#include "host/ref.h"

namespace crumble {

class CharacterJumpOffseter;
class VoxelCharacter;

class CollisionsPredictor : public host::Component {
 public:
  /// Radius of the world-voxel check as a multiple of CharacterSize.
  float RadiusFactorVoxels = 1.5f;
  /// Half-extent of the enemy check box as a multiple of CharacterSize.
  float RadiusFactorCharacters = 1.0f;
  host::LayerMask VoxelsLayers = 0;
  host::LayerMask CharactersLayers = 0;
  /// One check every this many frames (0 and 1: every frame).
  int Frequency = 0;
  host::Ref<crumble::CharacterJumpOffseter> JumpOffseter;
  host::Ref<crumble::VoxelCharacter> VoxelCharacter;

  // Each with the first collider of the check's result.
  host::Event<host::Collider*> OnPotentialEnemyCollider;
  host::Event<host::Collider*> OnPotentialGroundCollision;
  host::Event<host::Collider*> OnPotentialJumpCollision;

  void Start() override;
  void Update() override;

  /// The jump check: world voxels within the voxel radius around a point raised by the jump
  /// height. Nothing in the game calls it; it raises OnPotentialJumpCollision on a hit.
  bool CheckJumpCollision();

 private:
  float CharacterSize() const;

  int skippedFrames = 0;
  std::array<host::Collider*, 2> tempCollidersArray{};
};

}  // namespace crumble
