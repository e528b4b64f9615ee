/*
 * Registers the constraint and its source struct with their fields by name, then computes the
 * position to follow: the weighted mean of the live sources, shifted by a fixed offset.
 */
#include "host/position_constraint.h"

#include "host/component_registry.h"

namespace crumble::host {

namespace {
const bool sourceRegistered = RegisterStruct<ConstraintSource>("ConstraintSource", [](auto& type) {
  type.Field("SourceTransform", &ConstraintSource::SourceTransform)
      .Field("Weight", &ConstraintSource::Weight, Between(0, 1000));
});
const bool registered = RegisterComponent<PositionConstraint>("PositionConstraint", [](auto& type) {
  type.Field("ConstraintActive", &PositionConstraint::ConstraintActive)
      .Field("TranslationOffset", &PositionConstraint::TranslationOffset)
      .Field("Sources", &PositionConstraint::Sources);
});
}  // namespace

void PositionConstraint::Apply() {
  if (!ConstraintActive) return;
  Vec3 sum(0.0f);
  float weights = 0.0f;
  for (const ConstraintSource& s : Sources) {
    Transform* t = s.SourceTransform.Get();
    if (!t || s.Weight <= 0.0f) continue;
    sum += t->Position() * s.Weight;
    weights += s.Weight;
  }
  // Without a usable source the object stays put, and the division below never sees zero. Sources
  // at x = 0 and x = 10 with weights 1 and 3 give 30 / 4 = 7.5, before the offset.
  if (weights <= 0.0f) return;
  GetTransform().SetPosition(sum / weights + TranslationOffset);
}

}  // namespace crumble::host
