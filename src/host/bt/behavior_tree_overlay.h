// The developer overlay's lines for behaviour trees (F1): each tree's owner, its running branch
// and its blackboard.
#pragma once

namespace crumble::host {

class Engine;

/// Adds the lines to the engine's developer overlay once (later calls do nothing). Does nothing
/// for an engine without a render host.
void AttachBehaviorTreeOverlay(Engine& engine);

}  // namespace crumble::host
