/*
 * Registers the component together with its Constraint field, and swaps the constraint's whole
 * source list for a single transform at weight 1 while the constraint still exists.
 */
#include "util/position_constraint_helper.h"

#include "host/component_registry.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<PositionConstraintHelper>(
    "PositionConstraintHelper", [](auto& type) { type.Field("Constraint", &PositionConstraintHelper::Constraint); });
}  // namespace

void PositionConstraintHelper::SetOnlyOneSource(host::Transform& source) {
  host::PositionConstraint* constraint = Constraint.Get();
  if (!constraint) return;
  constraint->SetSources({host::ConstraintSource{host::Ref<host::Transform>(&source), 1.0f}});
}

}  // namespace crumble
