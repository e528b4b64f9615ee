// The level pilot of headless and --autoplay runs: it steers the player through the real input
// path, pressing, moving and releasing the pointer as a finger would. While a level is being
// played it plays like a careful person: it drags toward the nearest voxel of a structure, or a
// loose piece close by, and away from bodies not smaller than itself that come close; after a
// while it chases smaller bodies near it, later (or in the last duel) bodies of its own size too;
// after a minute without a point it stops fleeing and goes for the nearest body, so that every
// match ends. It shakes itself loose when it makes no headway, and lifts the finger and presses
// again now and then.
//
// It draws its own random numbers, seeded from the run's seed, so it leaves the game's own draws
// alone and a seeded run is reproducible. It feeds the input at the start of each frame, like the
// window, and does nothing while a replay holds the input or no level is being played (it lets go
// of the pointer when play stops).
#pragma once

#include <cstdint>
#include <memory>

#include "host/math.h"
#include "host/random.h"
#include "host/ref.h"

namespace crumble::host {
class Engine;
class Camera;
}  // namespace crumble::host

namespace crumble {
class CharacterControllerPlayer;
class GameLevel;
}  // namespace crumble

namespace crumble::app {

class Pilot {
 public:
  /// Steers from the next frame on.
  Pilot(host::Engine& engine, uint64_t seed);
  Pilot(const Pilot&) = delete;
  Pilot& operator=(const Pilot&) = delete;

 private:
  /// The level and the player are looked up once per scene: a search of every object each frame
  /// costs more than the steering itself.
  void SceneLoaded();
  void Frame();
  void Steer(CharacterControllerPlayer& player, host::Camera& camera);
  /// The ground direction to walk in, unit length, or zero when there is nothing to go for.
  Vec3 ChooseDirection(CharacterControllerPlayer& player);
  void Release();
  float Uniform(float lo, float hi);

  host::Engine& engine_;
  host::Random random_;
  host::Ref<GameLevel> level_;
  host::Ref<CharacterControllerPlayer> player_;
  bool held_ = false;
  Vec2 pressedAt_{0.0f};
  Vec2 finger_{0.0f};
  int framesToNextChange_ = 0;  // until the finger lifts (held) or presses (up)
  int framesToReplan_ = 0;
  Vec3 goal_{0.0f};
  bool hasGoal_ = false;
  Vec3 lastCheckPosition_{0.0f};
  int framesToStuckCheck_ = 0;
  int wanderFrames_ = 0;
  Vec3 wander_{0.0f};
  int pointsSeen_ = 0;
  float scoredAt_ = 0.0f;  // game time of the player's last point, or of the last duel's start
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace crumble::app
