// Short floating texts over the world ("+1 STAGE!"): a fixed pool of labels made before the first
// frame from the prototypes (every prototype can be drawn), living in indicatorsPanel. Showing one
// takes a label from the pool, places it over a world point, fades it in, lifts it by an offset
// over the animation's duration, fades it out over its last tenth, and returns it to the pool. When
// the pool is empty the request is dropped: the pool never grows.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host {
class ObjectTemplate;
class Timeline;
class Transform;
namespace ui {
class RectTransform;
class TextLabel;
}  // namespace ui
}  // namespace crumble::host

namespace crumble {

class ActionLabelsController : public host::Component {
 public:
  /// [Limit: 0..1000]
  int poolSize = 15;
  /// Label templates, each a TextLabel on a RectTransform.
  std::vector<std::shared_ptr<host::ObjectTemplate>> labelPrototypes;
  host::Ref<host::ui::RectTransform> indicatorsPanel;

  /// Shows `content` over `parent`'s position + offset (offset alone without a parent), rising by
  /// animatedOffset canvas units over animationDuration seconds. Dropped when no label is free.
  void ShowGatheringIndicator(const std::string& content, host::Transform* parent, Vec3 offset, float animatedOffset,
                              float animationDuration);

  int FreeLabels() const { return int(labelsPool.size()); }
  int LabelsOnShow() const { return int(labelsOnShow.size()); }

  void Start() override;

 private:
  struct LabelData {
    host::Ref<host::ui::TextLabel> label;
    std::shared_ptr<host::Timeline> animation;
    bool operator==(const LabelData& other) const { return label == other.label; }
  };

  void Recycle(host::ui::TextLabel* label);

  std::deque<host::Ref<host::ui::TextLabel>> labelsPool;
  std::vector<LabelData> labelsOnShow;
};

}  // namespace crumble
