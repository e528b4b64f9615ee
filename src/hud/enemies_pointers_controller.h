// The named pointers over every opponent: one copy of the pointer template per opponent (in the
// order the scene lists them) under PointersParent, with the opponent's name and body colour, moved
// every frame over its body or to the screen's border. A pointer hides for good when its body is
// destroyed.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host {
class ObjectTemplate;
namespace ui {
class RectTransform;
}
}  // namespace crumble::host

namespace crumble {

class EnemyPointer;
class PlayerDataAi;

class EnemiesPointersController : public host::Component {
 public:
  std::shared_ptr<host::ObjectTemplate> PointerTemplate;
  host::Ref<host::ui::RectTransform> PointersParent;

  /// Each opponent with its pointer, in the scene's order.
  const std::vector<std::pair<host::Ref<PlayerDataAi>, host::Ref<EnemyPointer>>>& Pointers() const { return pointers; }

  void Start() override;
  void Update() override;

 private:
  std::vector<std::pair<host::Ref<PlayerDataAi>, host::Ref<EnemyPointer>>> pointers;
};

/// A pointer made from `pointerTemplate` under `parent`, active, named and coloured; null when the
/// template has no EnemyPointer.
EnemyPointer* MakePointer(const host::ObjectTemplate& pointerTemplate, host::ui::RectTransform* parent,
                          const std::string& name, Rgba color);

}  // namespace crumble
