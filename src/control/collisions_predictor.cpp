/*
 * Turns overlap queries around the body into events. Update lets most frames pass when Frequency
 * is high, then queries a box for characters and, only if that reports nothing, a sphere for
 * voxels. CheckJumpCollision runs the sphere query on demand around a raised point. The queries
 * share one two-slot buffer, so its contents last only until the next query.
 */
#include "control/collisions_predictor.h"

#include "character/voxel_character.h"
#include "control/character_jump_offseter.h"
#include "host/component_registry.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/transform.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<CollisionsPredictor>("CollisionsPredictor", [](auto& type) {
  type.Field("RadiusFactorVoxels", &CollisionsPredictor::RadiusFactorVoxels, host::Between(0, 100))
      .Field("RadiusFactorCharacters", &CollisionsPredictor::RadiusFactorCharacters, host::Between(0, 100))
      .Field("VoxelsLayers", &CollisionsPredictor::VoxelsLayers)
      .Field("CharactersLayers", &CollisionsPredictor::CharactersLayers)
      .Field("Frequency", &CollisionsPredictor::Frequency, host::Between(0, 3600))
      .Field("JumpOffseter", &CollisionsPredictor::JumpOffseter)
      .Field("VoxelCharacter", &CollisionsPredictor::VoxelCharacter);
});
}  // namespace

void CollisionsPredictor::Start() {
  skippedFrames = 0;
  tempCollidersArray.fill(nullptr);
}

// Zero stands for a missing body or a body without data; Update takes it as nothing to check.
float CollisionsPredictor::CharacterSize() const {
  const crumble::VoxelCharacter* body = VoxelCharacter.Get();
  return body && body->Data() ? body->Data()->CharacterSize() : 0.0f;
}

void CollisionsPredictor::Update() {
  // With Frequency 3 the counter goes 0, 1, 2: two updates return here and the third checks. For 0
  // or 1 the limit is not positive, so no update is skipped.
  if (skippedFrames < Frequency - 1) {
    ++skippedFrames;
    return;
  }
  // Reset before the size test, so an update without a usable body also waits a full interval
  // before the next try.
  skippedFrames = 0;
  float size = CharacterSize();
  if (size <= 0.0f) return;
  const host::Transform& t = GetTransform();
  int enemies = host::OverlapBoxNonAlloc(t.Position(), Vec3(size * RadiusFactorCharacters), tempCollidersArray,
                                         t.Rotation(), CharactersLayers);
  // One hit is not enough to report; it falls through to the voxel check. Two buffer slots suffice
  // to tell one hit from more.
  if (enemies > 1) {
    OnPotentialEnemyCollider.Raise(tempCollidersArray[0]);
    return;
  }
  int voxels = host::OverlapSphereNonAlloc(t.Position(), size * RadiusFactorVoxels, tempCollidersArray, VoxelsLayers);
  if (voxels > 0) OnPotentialGroundCollision.Raise(tempCollidersArray[0]);
}

bool CollisionsPredictor::CheckJumpCollision() {
  float size = CharacterSize();
  // Without an offseter the lift is 0 and the sphere is centred on the body's own position.
  float lift = JumpOffseter ? JumpOffseter->MaxHeightOffset() : 0.0f;
  Vec3 center = GetTransform().Position() + Vec3(0.0f, lift, 0.0f);
  int voxels = host::OverlapSphereNonAlloc(center, size * RadiusFactorVoxels, tempCollidersArray, VoxelsLayers);
  if (voxels <= 0) return false;
  OnPotentialJumpCollision.Raise(tempCollidersArray[0]);
  return true;
}

}  // namespace crumble
