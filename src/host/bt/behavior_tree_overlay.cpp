/*
 * Subscribes one drawing callback to the render host's developer overlay. The callback looks the
 * behaviour trees up again each time it runs, so no tree pointer is held between draws.
 */
#include "host/bt/behavior_tree_overlay.h"

#include <imgui.h>

#include <memory>
#include <string>

#include "host/bt/behavior_tree.h"
#include "host/engine.h"
#include "host/render/render_host.h"

namespace crumble::host {

namespace {
struct OverlayAttached {
  bool done = false;
  // Handed to the subscription as a weak pointer, so this struct stays the owner of the token.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

void Draw(Engine& engine) {
  auto trees = engine.FindObjectsOfType<BehaviorTree>();
  if (trees.empty() || !ImGui::CollapsingHeader("Behaviour trees", ImGuiTreeNodeFlags_DefaultOpen)) return;
  for (BehaviorTree* tree : trees) {
    bt::BehaviorTreeInstance* instance = tree->Instance();
    const std::string& name = tree->GameObject().Name();
    if (!instance) {
      ImGui::Text("%s: no tree", name.c_str());
      continue;
    }
    ImGui::Text("%s: %s", name.c_str(), instance->RunningPath().c_str());
    for (const std::string& line : instance->GetBlackboard().Describe()) ImGui::Text("    %s", line.c_str());
  }
}
}  // namespace

void AttachBehaviorTreeOverlay(Engine& engine) {
  OverlayAttached& attached = engine.Service<OverlayAttached>();
  RenderHost* host = engine.FindService<RenderHost>();
  // Without a render host this returns before done is set, so a later call can still attach once a
  // host exists.
  if (attached.done || !host) return;
  attached.done = true;
  Engine* e = &engine;
  host->OnDeveloperOverlay.Subscribe(std::weak_ptr<const void>(attached.alive), [e] { Draw(*e); });
}

}  // namespace crumble::host
