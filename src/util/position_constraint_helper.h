// One-call set-up of a follow constraint: make an object follow exactly one transform.
// Main thread only; Constraint is a weak reference (Ref), so SetOnlyOneSource does nothing once the
// constraint is gone.
#pragma once

#include "host/component.h"
#include "host/position_constraint.h"
#include "host/ref.h"

namespace crumble {

class PositionConstraintHelper : public host::Component {
 public:
  host::Ref<host::PositionConstraint> Constraint;

  /// Replaces every source of Constraint by (source, weight 1).
  void SetOnlyOneSource(host::Transform& source);
};

}  // namespace crumble
