// Keeps a body's sensing sphere (a trigger SphereCollider, typically the one of a
// VoxelColliderTrigger that makes the structures a body approaches finish their boxes) in step with
// the body: on every change of stage its radius becomes CharacterSize × RadiusFactor. The sphere's
// object should not be scaled. Missing references are filled when it wakes: the sphere from the
// object or its children, the body from there or else from its ancestors.
#pragma once

#include "host/component.h"
#include "host/ref.h"

namespace crumble::host {
class SphereCollider;
}  // namespace crumble::host

namespace crumble {

class VoxelCharacter;

class CharacterTriggerSizer : public host::Component {
 public:
  host::Ref<VoxelCharacter> Character;
  host::Ref<host::SphereCollider> Sphere;
  /// The sphere's radius in body sizes. [Limit: 0.1..100]
  float RadiusFactor = 2.0f;

  void Awake() override;
  void Start() override;

 private:
  void Resize();
};

}  // namespace crumble
