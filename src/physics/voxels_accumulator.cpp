/*
 * Registers the component by name as a side effect of static initialisation.
 */
#include "physics/voxels_accumulator.h"

#include "host/component_registry.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<VoxelsAccumulator>("VoxelsAccumulator");
}  // namespace
}  // namespace crumble
