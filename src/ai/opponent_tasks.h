// The behaviour-tree tasks that drive an opponent. Each is a leaf of the opponent's tree (see
// content/ai/opponent.xml); they share values through the tree's entries:
//   UpdateCharacterRadius → Radius, NearRadius, LongRadius → FindCharacterInRadius.Radius
//   FindCharacterInRadius.Result → Target of CanKillTarget and FearDanger
//   UpdateAgentSpeed.Speed → the speed CollectVoxels gives the agent
// References to the level, the own controller and the speed setter are found once and kept.
#pragma once

#include "host/bt/blackboard.h"
#include "host/bt/bt_node.h"
#include "host/bt/nav_movement_task.h"
#include "host/ref.h"

namespace crumble {

class GameLevel;
class CharacterController;
class CharacterSpeedSetter;

/// Running until play begins (GameLevel::StartTime), then Success.
class WaitForStart : public host::bt::Task {
 public:
  void OnAwake() override;
  host::bt::Status OnUpdate() override;

 private:
  host::Ref<GameLevel> level;
  bool levelFound = false;
};

/// Success once the own body is destroyed, Failure otherwise. It reports death; it does not cause it.
class Die : public host::bt::Task {
 public:
  host::bt::Status OnUpdate() override;

 private:
  host::Ref<CharacterController> selfController;
  bool looked = false;
};

/// Speed = the speed setter's CalculatedSpeed; Success.
class UpdateAgentSpeed : public host::bt::Task {
 public:
  host::bt::SharedFloat Speed;
  host::bt::Status OnUpdate() override;

 private:
  host::Ref<CharacterSpeedSetter> speedSetter;
  bool looked = false;
};

/// Radius = the own CharacterSize, NearRadius and LongRadius its multiples; Success.
class UpdateCharacterRadius : public host::bt::Task {
 public:
  float NearRadiusFactor = 3.0f;
  float LongRadiusFactor = 6.0f;
  host::bt::SharedFloat Radius;
  host::bt::SharedFloat NearRadius;
  host::bt::SharedFloat LongRadius;
  host::bt::Status OnUpdate() override;

 private:
  host::Ref<CharacterController> controller;
  bool looked = false;
};

/// The nearest other active participant strictly within Radius × Factor (the earlier in the
/// level's list on a tie) into Result; Failure, leaving Result, when there is none.
class FindCharacterInRadius : public host::bt::Task {
 public:
  float Factor = 1.0f;
  host::bt::SharedFloat Radius;
  host::bt::SharedObject Result;
  void OnStart() override;
  host::bt::Status OnUpdate() override;

 private:
  host::Ref<CharacterController> selfController;
  host::Ref<GameLevel> gameLevel;
  bool levelLooked = false;
};

/// Success when the own voxels are larger than the target's (or as large, with
/// TryToKillSimilarSizeEnemies); Failure for an empty or inactive target.
class CanKillTarget : public host::bt::Task {
 public:
  host::bt::SharedObject Target;
  bool TryToKillSimilarSizeEnemies = false;
  void OnStart() override;
  host::bt::Status OnUpdate() override;

 private:
  host::Ref<CharacterController> selfController;
};

/// Success when the own voxels are not larger than the target's (time to flee); Failure for an
/// empty or inactive target.
class FearDanger : public host::bt::Task {
 public:
  host::bt::SharedObject Target;
  void OnStart() override;
  host::bt::Status OnUpdate() override;

 private:
  host::Ref<CharacterController> selfController;
};

/// Failure until a peace time drawn once from PeaceTimeRange has passed since the first start,
/// Success from then on.
class IsAngry : public host::bt::Task {
 public:
  /// x = shortest, y = longest peace. [Units: s]
  host::bt::SharedVector2 PeaceTimeRange;
  void OnStart() override;
  host::bt::Status OnUpdate() override;

 private:
  float peaceTime = -1.0f;
  float startTime = -1.0f;
};

/// The default activity: walk to a navigation point (at most one every ExactDestinationFrequency
/// seconds, the first at once) or, in between, wander; Success on arrival or once the destination
/// is maxTimeWithoutChangingDirection seconds old, never on the tick that set it.
class CollectVoxels : public host::bt::NavMovementTask {
 public:
  /// Seconds between two navigation-point destinations. [Units: s]
  float ExactDestinationFrequency = 15.0f;
  host::bt::SharedFloat minWanderDistance{20.0f};
  host::bt::SharedFloat maxWanderDistance{20.0f};
  host::bt::SharedFloat wanderRate{2.0f};
  host::bt::SharedInt targetRetries{1};
  host::bt::SharedFloat maxTimeWithoutChangingDirection{5.0f};

  void OnStart() override;
  host::bt::Status OnUpdate() override;
  void OnReset() override;

 private:
  bool TrySetTarget();
  void SetDestinationStep(Vec3 target);

  float destinationSetTime = 0.0f;
  float exactDestinationSetTime = 0.0f;
  bool exactDestinationSet = false;
  bool isTargetSeted = false;
};

}  // namespace crumble
