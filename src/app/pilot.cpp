#include "app/pilot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "character/voxel_character.h"
#include "character/voxel_character_data.h"
#include "control/character_controller.h"
#include "control/character_controller_player.h"
#include "flow/game_level.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/physics/collider.h"
#include "host/physics/physics.h"
#include "host/physics/physics_scene.h"
#include "host/scene_manager.h"
#include "host/scene_object.h"
#include "host/transform.h"

namespace crumble::app {

namespace {

constexpr host::LayerMask AttachedVoxels = host::LayerBit(6);
constexpr host::LayerMask LooseVoxels = host::LayerBit(7);
/// How far the finger drags from where it went down, as a share of the screen's height.
constexpr float DragShare = 0.12f;
/// How far a finger moves in one frame. [Units: pixels]
constexpr float FingerSpeed = 40.0f;
constexpr int ReplanFrames = 12;
constexpr int StuckCheckFrames = 60;
/// Seconds without a point after which the pilot stops fleeing. [Units: seconds]
constexpr float GiveUpSeconds = 60.0f;
/// Match seconds after which the pilot chases smaller bodies close by. [Units: seconds]
constexpr float HuntAfterSeconds = 120.0f;
/// Match seconds after which the pilot takes on bodies of its own size. [Units: seconds]
constexpr float FairFightSeconds = 190.0f;
/// How far the pilot keeps from a dangerous body, in multiples of that body's size, plus a margin.
constexpr float KeepAwayFactor = 5.0f;
constexpr float KeepAway = 1.5f;
/// How far the pilot walks for a loose piece, in multiples of its size, plus a fixed reach.
constexpr float PieceReachFactor = 3.0f;
constexpr float PieceReach = 0.5f;

Vec3 Flat(Vec3 v) { return Vec3(v.x, 0.0f, v.z); }

Vec3 Unit(Vec3 v) {
  float length = glm::length(v);
  return length > 1e-5f ? v / length : Vec3(0.0f);
}

float SizeOf(const CharacterController& c) {
  const VoxelCharacter* body = c.Voxel();
  return body && body->Data() ? body->Data()->CharacterSize() : 0.0f;
}

bool Alive(const CharacterController& c) {
  const VoxelCharacter* body = c.Voxel();
  return c.GameObject().ActiveInHierarchy() && body && !body->IsDestroyed();
}

/// The centre of the nearest collider on `mask` within `radius` of `from`.
bool Nearest(Vec3 from, float radius, host::LayerMask mask, std::vector<host::ColliderHit>& scratch, Vec3& found) {
  // Without following moved objects: a replay of the pilot's input, which runs no pilot, must play
  // out the same.
  host::PhysicsScene::Of(host::Engine::Current()).OverlapSphereAsFollowed(from, radius, mask, scratch);
  float best = 1e30f;
  for (const host::ColliderHit& hit : scratch) {
    Vec3 at = hit.bounds.center;
    float d = glm::length(Flat(at - from));
    if (d < best) {
      best = d;
      found = at;
    }
  }
  return best < 1e30f;
}

}  // namespace

Pilot::Pilot(host::Engine& engine, uint64_t seed) : engine_(engine), random_(seed * 0x9E3779B97F4A7C15ull + 7) {
  std::weak_ptr<const void> life = alive_;
  engine.OnFrameBegin.Subscribe(life, [this] { Frame(); });
  engine.Scenes().OnSceneLoaded.Subscribe(life, [this](host::Scene&) { SceneLoaded(); });
  SceneLoaded();
}

void Pilot::SceneLoaded() {
  level_.Reset(engine_.FindObjectOfType<GameLevel>());
  player_.Reset(engine_.FindObjectOfType<CharacterControllerPlayer>());
  pointsSeen_ = 0;
  scoredAt_ = 0.0f;
}

float Pilot::Uniform(float lo, float hi) { return random_.Range(lo, hi); }

void Pilot::Release() {
  if (held_) engine_.GetInput().ReleasePointer(finger_);
  held_ = false;
  framesToNextChange_ = int(Uniform(6.0f, 30.0f));
}

void Pilot::Frame() {
  if (engine_.GetInput().IsReplaying()) return;
  GameLevel* level = level_.Get();
  CharacterControllerPlayer* player = player_.Get();
  host::Camera* camera = host::Camera::Main();
  bool playing = level && level->CurrentState() == GameLevelState::PLAYING && player && Alive(*player) && camera;
  if (!playing) {
    if (held_) Release();
    return;
  }
  Steer(*player, *camera);
}

void Pilot::Steer(CharacterControllerPlayer& player, host::Camera& camera) {
  host::Input& input = engine_.GetInput();
  float width = float(engine_.ScreenWidth()), height = float(engine_.ScreenHeight());
  if (--framesToNextChange_ <= 0) {
    if (held_) {
      Release();
      return;
    }
    // Down somewhere in the lower middle of the screen, where a thumb rests.
    pressedAt_ = Vec2(Uniform(0.3f, 0.7f) * width, Uniform(0.25f, 0.45f) * height);
    finger_ = pressedAt_;
    input.PressPointer(finger_);
    held_ = true;
    framesToNextChange_ = int(Uniform(90.0f, 300.0f));
    framesToReplan_ = 0;
    return;  // the drag starts from here in the next frame
  }
  if (!held_) return;

  Vec3 here = player.GetTransform().Position();
  if (--framesToStuckCheck_ <= 0) {
    framesToStuckCheck_ = StuckCheckFrames;
    float moved = glm::length(Flat(here - lastCheckPosition_));
    lastCheckPosition_ = here;
    if (hasGoal_ && moved < 0.05f && wanderFrames_ <= 0) {
      float angle = Uniform(0.0f, 6.2831853f);
      wander_ = Vec3(std::sin(angle), 0.0f, std::cos(angle));
      wanderFrames_ = int(Uniform(20.0f, 50.0f));
    }
  }
  Vec3 direction;
  if (wanderFrames_ > 0) {
    --wanderFrames_;
    direction = wander_;
  } else {
    direction = ChooseDirection(player);
  }
  if (glm::length(direction) < 1e-5f) return;

  // The drag that the player controller turns back into this direction.
  Vec3 forward = Flat(camera.GetTransform().Forward());
  if (glm::length(forward) < 1e-4f) forward = Flat(camera.GetTransform().Up());
  forward = Unit(forward);
  Vec3 right(forward.z, 0.0f, -forward.x);
  float drag = DragShare * height;
  Vec2 wanted = pressedAt_ + Vec2(glm::dot(direction, right), glm::dot(direction, forward)) * drag;
  Vec2 step = wanted - finger_;
  float length = glm::length(step);
  if (length > FingerSpeed) step *= FingerSpeed / length;
  if (length > 0.5f) {
    finger_ += step;
    input.MovePointer(finger_);
  }
}

Vec3 Pilot::ChooseDirection(CharacterControllerPlayer& player) {
  Vec3 here = player.GetTransform().Position();
  float size = std::max(SizeOf(player), 0.05f);
  Vec3 away(0.0f);
  Vec3 prey(0.0f);
  float preyDistance = 1e30f;
  GameLevel* level = level_.Get();
  if (!level) return Vec3(0.0f);
  int othersAlive = 0;
  for (const host::Ref<CharacterController>& ref : level->Characters())
    if (ref && ref.Get() != &player && Alive(*ref)) ++othersAlive;
  // Bodies of one size kill each other, whoever strikes first. Like a careful player the pilot
  // first eats and keeps away from every body not smaller than itself; after a while it chases
  // smaller bodies close by, and later, or in the last duel, it takes on bodies of its own size
  // and looks further. When a long while has passed without a point (nothing left to eat, or
  // larger bodies keeping it away from food), it stops fleeing and goes for the nearest body
  // whatever its size, as a player tired of the chase does, so that a match always ends.
  bool lastDuel = othersAlive == 1;
  const VoxelCharacter* body = player.Voxel();
  float now = engine_.GetClock().Time();
  if (body && body->Points > pointsSeen_) scoredAt_ = now;
  if (body) pointsSeen_ = body->Points;
  scoredAt_ = std::max(scoredAt_, level->StartTime());
  float matchTime = now - level->StartTime();
  bool givesUp = now - scoredAt_ > GiveUpSeconds;
  bool hunts = givesUp || lastDuel || matchTime > HuntAfterSeconds;
  bool equalsAreFair = givesUp || lastDuel || matchTime > FairFightSeconds;
  float reach = givesUp || lastDuel ? 1e30f : equalsAreFair ? size * 6.0f + 1.0f : size * 3.0f + 0.5f;
  for (const host::Ref<CharacterController>& ref : level->Characters()) {
    CharacterController* other = ref.Get();
    if (other == nullptr || other == &player || !Alive(*other)) continue;
    Vec3 offset = Flat(other->GetTransform().Position() - here);
    float distance = glm::length(offset);
    float otherSize = SizeOf(*other);
    bool beatable = otherSize < size || (otherSize == size && equalsAreFair);
    bool dangerous = !givesUp && !beatable;
    float keepAway = otherSize * KeepAwayFactor + KeepAway;
    if (dangerous && distance < keepAway)
      away -= Unit(offset) * (keepAway - distance);
    else if (hunts && !dangerous && distance < reach && distance < preyDistance) {
      prey = offset;
      preyDistance = distance;
    }
  }
  if (glm::length(away) > 1e-4f) return Unit(away);

  if (--framesToReplan_ <= 0) {
    framesToReplan_ = ReplanFrames;
    static thread_local std::vector<host::ColliderHit> scratch;
    Vec3 found;
    hasGoal_ = false;
    if (Nearest(here, size * PieceReachFactor + PieceReach, LooseVoxels, scratch, found)) {
      goal_ = found;
      hasGoal_ = true;
    } else {
      for (float radius = 1.5f; radius <= 48.0f && !hasGoal_; radius *= 2.0f)
        if (Nearest(here, radius, AttachedVoxels, scratch, found)) {
          goal_ = found;
          hasGoal_ = true;
        }
    }
  }
  if (preyDistance < 1e30f) return Unit(prey);
  return hasGoal_ ? Unit(Flat(goal_ - here)) : Vec3(0.0f);
}

}  // namespace crumble::app
