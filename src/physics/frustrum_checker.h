// Tells whether a body is inside the main camera's view, checked every UpdateFrequency seconds
// rather than every frame. All checkers share one set of camera planes, refreshed at most once per
// check interval by whichever checker finds them stale. Until its first check a body counts as
// hidden.
// Main thread only; the shared camera planes are static state, read and refreshed only there.
#pragma once

#include "host/component.h"
#include "host/event.h"
#include "host/ref.h"
#include "host/view_planes.h"

namespace crumble {

class BoundingBox;

class FrustrumChecker : public host::Component {
 public:
  /// Seconds between two checks; read once when the checks begin.
  float UpdateFrequency = 0.25f;
  /// Gives the size of the tested box (its centre is the provider object's position).
  host::Ref<BoundingBox> BoundsCustomProvider;

  /// The latest check's result.
  bool Visible() const { return visible; }
  host::Event<> OnVisible;
  host::Event<> OnHidden;

  /// Refreshes the shared planes from the main camera and stamps the time.
  static void UpdateFrustrum();
  /// Game time of the last refresh of the shared planes.
  static float PlanesUpdateTime();
  /// How many times the shared planes were computed (for inspection).
  static int PlanesComputations();

  /// Fills an empty BoundsCustomProvider with the first BoundingBox on this object or below it.
  void Validate();
  void Start() override;

 private:
  host::Routine CheckRoutine();
  void Check();

  bool visible = false;
};

}  // namespace crumble
