// The developer view of the navigation (F2): the mesh's polygons and each agent's path ahead,
// drawn over the world from the main camera.
#pragma once

namespace crumble::host {

class Engine;
class Navigation;

/// Draws `navigation` whenever the engine's render host shows the developer view. Does nothing
/// for an engine without a render host.
void AttachNavigationView(Engine& engine, Navigation& navigation);

}  // namespace crumble::host
