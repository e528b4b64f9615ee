// A burst where a participant dies (one per level scene): a copy of the effect template at the
// body, lifted by its CharacterSize × HeightFactor, scaled CharacterSize × ScaleFactor and turned
// to face the camera across the floor, then played. The copies remove themselves when their effect
// says so ("StopAction": "Destroy"), so that a long level does not pile up systems.
#pragma once

#include <memory>

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host {
class ObjectTemplate;
class SceneObject;
}  // namespace crumble::host

namespace crumble {

class GameLevel;
class CharacterController;

class DeathEffect : public host::Component {
 public:
  float HeightFactor = 1.0f;
  float ScaleFactor = 1.0f;
  std::shared_ptr<host::ObjectTemplate> effectTemplate;

  void Start() override;
  /// Makes and plays the burst for `character`; returns the copy (null without a template or body).
  host::SceneObject* PlayFor(CharacterController* character);

 private:
  host::Ref<GameLevel> level;
};

}  // namespace crumble
