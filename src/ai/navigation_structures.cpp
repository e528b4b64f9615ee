/*
 * Feeds voxel structures into the engine's navigation: Start wraps each eligible collider in a
 * source that this component owns and the navigation uses by raw pointer, and passes each reported
 * change on as dirty bounds.
 */
#include "ai/navigation_structures.h"

#include <optional>

#include "ai/voxel_structure_nav_source.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/nav/navigation.h"
#include "host/physics/rigid_body.h"
#include "physics/voxel_mesh_collider.h"

namespace crumble {

NavigationStructures::NavigationStructures() = default;
NavigationStructures::~NavigationStructures() = default;

void NavigationStructures::Start() {
  host::Navigation& navigation = host::Navigation::Of(GameObject().GetEngine());
  for (VoxelMeshCollider* collider : host::FindObjectsOfType<VoxelMeshCollider>()) {
    const host::SceneObject& object = collider->GameObject();
    // The layer number selects a bit of the mask: the default 1u << 6 admits layer 6 alone.
    if (!(StructureLayers & (1u << uint32_t(object.Layer()))) || object.GetComponentInParent<host::RigidBody>())
      continue;
    auto source = std::make_unique<VoxelStructureNavSource>(*collider);
    VoxelStructureNavSource* raw = source.get();
    // The raw pointer survives growth of the vector, which moves the unique_ptr and not the source
    // it owns.
    collider->OnUpdated.Subscribe(GetLifetime(), [raw, &navigation] {
      if (std::optional<host::NavBounds> changed = raw->MarkChanged()) navigation.MarkDirty(*changed);
    });
    navigation.AddSource(raw, GetLifetime());
    sources.push_back(std::move(source));
  }
}

void NavigationStructures::OnDestroy() {
  // Sources leave the navigation before clear() frees them, as it was given raw pointers.
  if (host::Navigation* navigation = host::Navigation::Find(GameObject().GetEngine()))
    for (auto& source : sources) navigation->RemoveSource(source.get());
  sources.clear();
}

namespace {
const bool registered = host::RegisterComponent<NavigationStructures>(
    "NavigationStructures", [](auto& type) { type.Field("StructureLayers", &NavigationStructures::StructureLayers); });
}  // namespace

}  // namespace crumble
