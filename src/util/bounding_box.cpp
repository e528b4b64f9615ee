/*
 * Computes world-space boxes around objects from their renderers, and registers the box struct and
 * three components. Each box is a snapshot: BoundingBox and BoundingBoxVisualizer keep theirs
 * until asked again, while BoundsSizeDisplay recomputes on every call.
 */
#include "util/bounding_box.h"

#include "host/component_registry.h"
#include "host/scene_object.h"

namespace crumble {

namespace {
const bool aabbRegistered = host::RegisterStruct<Aabb>(
    "Aabb", [](auto& type) { type.Field("center", &Aabb::center).Field("extents", &Aabb::extents); });
const bool registered =
    host::RegisterComponent<BoundingBox>("BoundingBox", [](auto& type) { type.Field("bounds", &BoundingBox::bounds); });
const bool visualizerRegistered = host::RegisterComponent<BoundingBoxVisualizer>(
    "BoundingBoxVisualizer", [](auto& type) { type.Field("meshRenderer", &BoundingBoxVisualizer::meshRenderer); });
const bool displayRegistered = host::RegisterComponent<BoundsSizeDisplay>("BoundsSizeDisplay");
}  // namespace

// Extents are half sizes: a size of 4 gives extents of 2 on each axis.
void BoundingBox::SetSize(float size) { bounds = Aabb{GetTransform().Position(), Vec3(size * 0.5f)}; }

void BoundingBox::UpdateBoundingBox() {
  // Starting from a point means that an object without renderers ends with a zero-size box at its
  // position.
  Aabb box{GetTransform().Position(), Vec3(0.0f)};
  for (host::MeshRenderer* r : GameObject().GetComponentsInChildren<host::MeshRenderer>(true))
    box.Encapsulate(r->WorldBounds());
  bounds = box;
}

void BoundingBoxVisualizer::Validate() {
  // Searches only while no renderer is set, so an assigned one is kept.
  if (!meshRenderer) meshRenderer = GameObject().GetComponentInChildren<host::MeshRenderer>(true);
  if (host::MeshRenderer* r = meshRenderer.Get()) bounds = r->WorldBounds().Size();
}

Aabb BoundsSizeDisplay::Size() const {
  auto* r = GameObject().GetComponent<host::MeshRenderer>();
  return r ? r->WorldBounds() : Aabb{GetTransform().Position(), Vec3(0.0f)};
}

}  // namespace crumble
