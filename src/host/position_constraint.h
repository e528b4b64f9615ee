// Moves its object to the weighted average of the positions of its sources (plus an offset), each
// frame before LateUpdate hooks run, so that followers see where their targets ended the frame.
// Main thread only; sources are weak references (Ref), so a destroyed source is skipped, never
// followed.
#pragma once

#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"
#include "host/transform.h"

namespace crumble::host {

struct ConstraintSource {
  Ref<Transform> SourceTransform;
  float Weight = 1.0f;
};

class PositionConstraint : public Component {
 public:
  static constexpr int ExecutionOrder = -100;

  bool ConstraintActive = true;
  Vec3 TranslationOffset{0.0f};
  std::vector<ConstraintSource> Sources;

  void SetSources(std::vector<ConstraintSource> sources) { Sources = std::move(sources); }
  void LateUpdate() override { Apply(); }
  /// Moves the object now; does nothing without a live source of positive weight.
  void Apply();
};

}  // namespace crumble::host
