/*
 * Circulates label objects between a queue of free ones and a list of those in use. Start must
 * fill the queue before a request can show anything; each request takes the front label and builds
 * a timeline for it, whose closing callback hands the label to Recycle. Labels are held through
 * Refs that are checked again at each later step, because the objects can be destroyed while
 * queued or animating.
 */
#include "hud/action_labels_controller.h"

#include <algorithm>

#include "host/component_registry.h"
#include "host/object_template.h"
#include "host/random.h"
#include "host/timeline.h"
#include "host/transform.h"
#include "host/ui/rect_transform.h"
#include "host/ui/text_label.h"
#include "util/canvas_utilities.h"

namespace crumble {
namespace {

const bool registered = host::RegisterComponent<ActionLabelsController>("ActionLabelsController", [](auto& type) {
  type.Field("poolSize", &ActionLabelsController::poolSize, 0, 1000)
      .Field("labelPrototypes", &ActionLabelsController::labelPrototypes)
      .Field("indicatorsPanel", &ActionLabelsController::indicatorsPanel);
});

}  // namespace

void ActionLabelsController::Start() {
  if (labelPrototypes.empty()) return;
  host::SceneObject* panel = indicatorsPanel ? &indicatorsPanel->GameObject() : nullptr;
  for (int i = 0; i < poolSize; ++i) {
    // Each draw is independent, so one prototype may be copied several times and another not at
    // all.
    const auto& prototype = labelPrototypes[size_t(host::Rng().Index(int(labelPrototypes.size())))];
    // An empty entry still uses up its turn, leaving the pool smaller than poolSize.
    if (!prototype) continue;
    // Copies keep the prototype's active state (authored inactive, shown when used).
    host::SceneObject* copy = host::Instantiate(*prototype, panel);
    if (auto* label = copy ? copy->GetComponentInChildren<host::ui::TextLabel>(true) : nullptr)
      labelsPool.emplace_back(label);
  }
}

void ActionLabelsController::ShowGatheringIndicator(const std::string& content, host::Transform* parent, Vec3 offset,
                                                    float animatedOffset, float animationDuration) {
  // Labels destroyed with their panel are skipped.
  while (!labelsPool.empty() && !labelsPool.front()) labelsPool.pop_front();
  if (labelsPool.empty()) return;
  host::ui::TextLabel* label = labelsPool.front().Get();
  labelsPool.pop_front();
  auto* rect = label->GetComponent<host::ui::RectTransform>();

  Vec3 world = parent ? parent->Position() + offset : offset;
  Vec2 start = indicatorsPanel ? CanvasUtilities::WorldToPointInOverlayRectangle(world, *indicatorsPanel) : Vec2(0.0f);
  if (rect) rect->AnchoredPosition = start;
  label->SetText(content);
  // Hidden until the fade-in raises it, whatever alpha the prototype was authored with.
  label->Color.a = 0.0f;

  // A negative duration counts as 0. With d = 2 the fade-in covers 0 to 0.2 s, the rise 0 to 2 s,
  // the fade-out 1.8 to 2 s, and the label is recycled at 2 s.
  float d = std::max(animationDuration, 0.0f);
  auto animation = host::Timeline::Create();
  host::Ref<host::ui::TextLabel> held(label);
  host::Ref<host::ui::RectTransform> heldRect(rect);
  animation->Insert(0.0f, 0.1f * d, [held](float u) {
    if (auto* l = held.Get()) l->Color.a = u;
  });
  // The tween library's default easing for moves.
  animation->Insert(
      0.0f, d,
      [heldRect, start, animatedOffset](float u) {
        if (auto* r = heldRect.Get()) r->AnchoredPosition = start + Vec2(0.0f, animatedOffset * u);
      },
      host::Ease::QuadOut);
  animation->Insert(0.9f * d, 0.1f * d, [held](float u) {
    if (auto* l = held.Get()) l->Color.a = 1.0f - u;
  });
  animation->InsertCallback(d, [this, held] { Recycle(held.Get()); });
  // Recorded before the timeline starts, so that Recycle finds the entry however soon the callback
  // comes.
  labelsOnShow.push_back({held, animation});
  label->GameObject().SetActive(true);
  animation->Restart();
}

// Finds the record by label alone, since LabelData's equality ignores the animation; the search
// key can therefore carry a null one.
void ActionLabelsController::Recycle(host::ui::TextLabel* label) {
  if (!label) return;
  // Dropped after the timeline's callback returns: the record holds the timeline that is calling.
  auto it =
      std::find(labelsOnShow.begin(), labelsOnShow.end(), LabelData{host::Ref<host::ui::TextLabel>(label), nullptr});
  std::shared_ptr<host::Timeline> keep;
  if (it != labelsOnShow.end()) {
    keep = it->animation;
    labelsOnShow.erase(it);
  }
  label->GameObject().SetActive(false);
  // Joins at the back while requests take from the front, so the label that has been free longest
  // is reused first.
  labelsPool.emplace_back(label);
}

}  // namespace crumble
