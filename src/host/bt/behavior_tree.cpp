/*
 * Builds the tree's instance at Start, ticks it in each Update and halts it on disable; without a
 * Tree there is no instance and the status stays Inactive.
 */
#include "host/bt/behavior_tree.h"

#include "host/bt/behavior_tree_overlay.h"
#include "host/component_registry.h"
#include "host/scene_object.h"

namespace crumble::host {

void BehaviorTree::Start() {
  AttachBehaviorTreeOverlay(GameObject().GetEngine());
  if (Tree) instance = std::make_unique<bt::BehaviorTreeInstance>(Tree, GameObject());
}

void BehaviorTree::Update() {
  if (instance) lastStatus = instance->Tick();
}

void BehaviorTree::OnDisable() {
  // Halting keeps the instance, so a later Update ticks it again.
  if (instance) instance->Halt();
}

namespace {
const bool registered = RegisterComponent<BehaviorTree>(
    "BehaviorTree", [](TypeBuilder<BehaviorTree>& type) { type.Field("Tree", &BehaviorTree::Tree); });
}  // namespace

}  // namespace crumble::host
