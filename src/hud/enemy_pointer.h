// A pointer widget over a body: the pointer's own rectangle (moved over the body, or to the screen's
// border while the body is off screen), its arrow rectangle `Rect` (turned to point outwards while
// off screen; drawn pointing down at the body), the arrow image `Pointer` and the name `Label`.
//
// Object layout (templates/ui/enemy_pointer.json): the pointer (RectTransform, EnemyPointer) →
// "Arrow" (RectTransform, Image) and "Name" (RectTransform, TextLabel).
#pragma once

#include <optional>

#include "host/component.h"
#include "host/math.h"
#include "host/ref.h"

namespace crumble::host::ui {
class RectTransform;
class Image;
class TextLabel;
}  // namespace crumble::host::ui

namespace crumble {

struct PointerPlacement;
class CharacterController;

class EnemyPointer : public host::Component {
 public:
  host::Ref<host::ui::RectTransform> Rect;
  host::Ref<host::ui::Image> Pointer;
  host::Ref<host::ui::TextLabel> Label;

  /// Sets the name and the colour of the arrow and the name.
  void Setup(const std::string& name, Rgba color);
  /// Shows the pointer where `placement` says; a hidden placement deactivates it for good. The
  /// name is moved from its authored place just enough to stay whole on the screen (a pointer held
  /// at the border would otherwise show half a name).
  void Apply(const PointerPlacement& placement);
  /// The pointer placement for the participant's body seen by the main camera, applied. Safe with
  /// no camera and no body.
  void Follow(const CharacterController& participant);

 private:
  void KeepLabelOnScreen();

  /// The name's authored anchored position, taken at the first placement.
  std::optional<Vec2> labelHome;
};

}  // namespace crumble
