// The per-level registry of the navigation points currently worth visiting (the voxel-collecting
// task picks its destinations from it). The first map created in a run of scenes serves; a second
// one is ignored until the first is gone.
#pragma once

#include <vector>

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class LevelNavigationPoint;

class LevelNavigationMap : public host::Component {
 public:
  static constexpr int ExecutionOrder = -1;

  /// The registry in use, or null.
  static LevelNavigationMap* Instance() { return instance.Get(); }
  /// Registered points in registration order (a point registered twice is listed twice).
  const std::vector<LevelNavigationPoint*>& Points() const { return points; }

  /// Appends p.
  void Register(LevelNavigationPoint* p);
  /// Removes the first occurrence of p; nothing when it is absent.
  void Unregister(LevelNavigationPoint* p);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline host::Ref<LevelNavigationMap> instance;
  std::vector<LevelNavigationPoint*> points;
};

}  // namespace crumble
