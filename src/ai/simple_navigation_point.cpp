/*
 * Registers the point's type under its name, with no fields of its own.
 */
#include "ai/simple_navigation_point.h"

#include "host/component_registry.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<SimpleNavigationPoint>("SimpleNavigationPoint");
}
}  // namespace crumble
