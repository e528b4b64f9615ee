// The pointer over the player's own body, labelled "YOU" in the body's colour: the same widget and
// placement as the opponents' pointers.
#pragma once

#include <memory>

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host {
class ObjectTemplate;
namespace ui {
class RectTransform;
}
}  // namespace crumble::host

namespace crumble {

class EnemyPointer;
class CharacterControllerPlayer;

class PlayerPointer : public host::Component {
 public:
  std::shared_ptr<host::ObjectTemplate> PointerTemplate;
  host::Ref<host::ui::RectTransform> PointersParent;

  EnemyPointer* Pointer() const { return pointer.Get(); }

  void Start() override;
  void Update() override;

 private:
  host::Ref<CharacterControllerPlayer> player;
  host::Ref<EnemyPointer> pointer;
};

}  // namespace crumble
