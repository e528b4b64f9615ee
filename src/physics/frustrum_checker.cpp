/*
 * Start launches a routine that runs Check, waits and repeats. Check refreshes the shared planes
 * if they are too old, tests the provider's box against them and raises an event only when the
 * result changes.
 */
#include "physics/frustrum_checker.h"

#include <array>

#include "host/camera.h"
#include "host/clock.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/scene_object.h"
#include "host/transform.h"
#include "util/bounding_box.h"

namespace crumble {

namespace {
const bool registered = host::RegisterComponent<FrustrumChecker>("FrustrumChecker", [](auto& type) {
  type.Field("UpdateFrequency", &FrustrumChecker::UpdateFrequency, host::Above(0).AtMost(3600))
      .Field("BoundsCustomProvider", &FrustrumChecker::BoundsCustomProvider);
});

// The camera planes shared by every checker, with the time they were computed.
struct SharedPlanes {
  host::ViewPlanes planes;
  float planesUpdateTime = 0.0f;
  int computations = 0;
};
SharedPlanes& Shared() {
  static SharedPlanes shared;
  return shared;
}
}  // namespace

void FrustrumChecker::UpdateFrustrum() {
  SharedPlanes& shared = Shared();
  // Without a main camera the planes keep their last value.
  if (host::Camera* camera = host::Camera::Main()) {
    shared.planes = camera->GetViewPlanes();
    ++shared.computations;
  }
  // Stamped even without a camera, so stale planes are not retried before the interval has passed
  // again.
  shared.planesUpdateTime = host::GameTime();
}

float FrustrumChecker::PlanesUpdateTime() { return Shared().planesUpdateTime; }

int FrustrumChecker::PlanesComputations() { return Shared().computations; }

void FrustrumChecker::Validate() {
  if (!BoundsCustomProvider) BoundsCustomProvider.Reset(GameObject().GetComponentInChildren<BoundingBox>(true));
}

void FrustrumChecker::Start() { StartRoutine(CheckRoutine()); }

host::Routine FrustrumChecker::CheckRoutine() {
  // The pause is fixed here, whereas Check reads the field afresh for the planes' age.
  float wait = UpdateFrequency;
  UpdateFrustrum();
  while (true) {
    Check();
    co_await host::WaitSeconds{wait};
  }
}

void FrustrumChecker::Check() {
  // At 0.25 s, planes stamped at 10.0 still serve at 10.2 and are recomputed at 10.3.
  if (host::GameTime() - Shared().planesUpdateTime > UpdateFrequency) UpdateFrustrum();
  BoundingBox* provider = BoundsCustomProvider.Get();
  // Visible keeps its last value here, and no event is raised.
  if (!provider || !host::Camera::Main()) return;
  Aabb box = provider->Bounds();
  box.center = provider->GetTransform().Position();
  bool inside = Shared().planes.Intersects(box);
  if (inside == visible) return;
  // Stored before the events, so a handler that asks Visible() gets the new result.
  visible = inside;
  if (inside)
    OnVisible.Raise();
  else
    OnHidden.Raise();
}

}  // namespace crumble
