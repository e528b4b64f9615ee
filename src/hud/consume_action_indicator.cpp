/*
 * Puts a random level-up text over a body each time the body reports a data change. Start does no
 * more than launch a routine, which a frame later looks up the scene's labels controller and
 * subscribes to the body. The handler fetches both again through their Refs at each event, and
 * shows nothing when either is missing, the body has no data or there are no texts.
 */
#include "hud/consume_action_indicator.h"

#include "character/voxel_character.h"
#include "host/component_registry.h"
#include "host/engine.h"
#include "host/random.h"
#include "host/transform.h"
#include "hud/action_labels_controller.h"

namespace crumble {
namespace {
const bool registered = host::RegisterComponent<ConsumeActionIndicator>("ConsumeActionIndicator", [](auto& type) {
  type.Field("character", &ConsumeActionIndicator::character)
      .Field("levelUpActionLabelContent", &ConsumeActionIndicator::levelUpActionLabelContent)
      .Field("offsetFactor", &ConsumeActionIndicator::offsetFactor, -100.0f, 100.0f)
      .Field("actionLabelAnimationOffset", &ConsumeActionIndicator::actionLabelAnimationOffset, -10000.0f, 10000.0f)
      .Field("actionLabelAnimationDuration", &ConsumeActionIndicator::actionLabelAnimationDuration, 0.0f, 60.0f);
});
}  // namespace

void ConsumeActionIndicator::Start() { StartRoutine(SubscribeNextFrame()); }

host::Routine ConsumeActionIndicator::SubscribeNextFrame() {
  // One frame late: the labels exist by then, and the body's first stage shows no label.
  co_await host::NextFrame{};
  actionLabelsController.Reset(host::FindObjectOfType<ActionLabelsController>());
  if (VoxelCharacter* body = character.Get())
    body->OnDataChanged.Subscribe(GetLifetime(), [this] { VoxelOnOnDataChanged(); });
}

void ConsumeActionIndicator::VoxelOnOnDataChanged() {
  ActionLabelsController* labels = actionLabelsController.Get();
  VoxelCharacter* body = character.Get();
  if (!labels || !body || !body->Data() || levelUpActionLabelContent.empty()) return;
  // The empty list was ruled out above, so Index is never asked to pick from zero entries.
  const std::string& text = levelUpActionLabelContent[size_t(host::Rng().Index(int(levelUpActionLabelContent.size())))];
  // The height offset grows with the body: a CharacterSize of 2 and an offsetFactor of 1.5 give
  // (0, 3, 0).
  labels->ShowGatheringIndicator(text, &body->GetTransform(),
                                 Vec3(0.0f, 1.0f, 0.0f) * body->Data()->CharacterSize() * offsetFactor,
                                 actionLabelAnimationOffset, actionLabelAnimationDuration);
}

}  // namespace crumble
