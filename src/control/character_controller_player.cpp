/*
 * Steers the player's movement capsule from the touch drag and keeps its size in step with the
 * body. Start finds the level and the main camera and subscribes to the body's data changes, which
 * lead to UpdateCharacterParameters. Once the level's start time is reached, Update passes the
 * detector's drag and the camera's axes through DragToWorld and gives the result to the movement
 * component.
 */
#include "control/character_controller_player.h"

#include <algorithm>
#include <cmath>

#include "character/voxel_character.h"
#include "character/voxel_character_data.h"
#include "flow/game_level.h"
#include "host/camera.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/physics/character_movement.h"
#include "host/transform.h"
#include "input/touch_direction_detector.h"

namespace crumble {

namespace {
const Vec3 WorldUp(0.0f, 1.0f, 0.0f);

Vec3 Flatten(Vec3 v) { return v - WorldUp * glm::dot(v, WorldUp); }
bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void CharacterControllerPlayer::DescribeOwnFields(host::TypeBuilder<CharacterControllerPlayer>& type) {
  type.Field("character", &CharacterControllerPlayer::character)
      .Field("directionDetector", &CharacterControllerPlayer::directionDetector);
}

Vec3 CharacterControllerPlayer::DragToWorld(Vec2 d, Vec3 cameraForward, Vec3 cameraUp) {
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) return Vec3(0.0f);
  Vec3 forward = Flatten(cameraForward);
  // A forward of (0, -1, 0) flattens to length 0, which cannot be normalized, so up replaces it.
  // World +z is the last resort if that fails too.
  if (!IsFinite(forward) || glm::length(forward) < 1e-4f) forward = Flatten(cameraUp);
  if (!IsFinite(forward) || glm::length(forward) < 1e-4f) forward = Vec3(0.0f, 0.0f, 1.0f);
  forward = glm::normalize(forward);
  // Left-handed, y up: the right of a forward (x, 0, z) on the ground is (z, 0, −x).
  Vec3 right(forward.z, 0.0f, -forward.x);
  // With forward (0, 0, 1), right is (1, 0, 0), so a drag of (3, 4) becomes (3, 0, 4), still of
  // length 5.
  return right * d.x + forward * d.y;
}

void CharacterControllerPlayer::Start() {
  level = host::FindObjectOfType<GameLevel>();
  CharacterController::Start();
  mainCam = host::Camera::Main();
  if (crumble::VoxelCharacter* body = Voxel()) {
    body->OnDataChanged.Subscribe(GetLifetime(), [this] { UpdateCharacterParameters(); });
    if (body->Data()) UpdateCharacterParameters();
  }
}

void CharacterControllerPlayer::UpdateCharacterParameters() {
  crumble::VoxelCharacter* body = Voxel();
  host::CharacterMovement* movement = Character();
  if (!body || !body->Data() || !movement) return;
  // The lower bound keeps the capsule's radius and height above zero even for a CharacterSize of
  // 0.
  float half = std::max(body->Data()->CharacterSize() * 0.5f, 1e-3f);
  movement->SetRadius(half);
  movement->SetHeight(half);
}

void CharacterControllerPlayer::Update() {
  // Without a level there is no countdown to wait for, and steering starts at once.
  if (GameLevel* running = level.Get(); running && host::GameTime() < running->StartTime()) return;
  TouchDirectionDetector* detector = directionDetector.Get();
  if (!detector) {
    // The flag limits this message to one per component instead of one per frame.
    if (!inputWarning) host::LogDebug(GameObject().Name() + ": no direction detector, the player cannot steer");
    inputWarning = true;
    return;
  }
  host::CharacterMovement* movement = Character();
  if (!movement) return;
  host::Camera* camera = mainCam.Get();
  // Retries the lookup when the stored reference yields no camera, and keeps the result for later
  // frames.
  if (!camera) camera = (mainCam = host::Camera::Main()).Get();
  Vec3 forward = camera ? camera->GetTransform().Forward() : Vec3(0.0f, 0.0f, 1.0f);
  Vec3 up = camera ? camera->GetTransform().Up() : WorldUp;
  movement->SetMovementDirection(DragToWorld(detector->Direction(), forward, up));
}

}  // namespace crumble
