// Makes a participant walk faster as it grows: speed = InitialSpeed + CharacterSize ×
// SizeToSpeedFactor, applied to the player's movement component (its maximum walking speed) and to
// an opponent's navigation agent (its speed), whichever the participant has, on every change of
// stage. Missing references are filled from components on the same object when it wakes.
//
// The movement and navigation types make themselves known with RegisterSpeedTarget, so that the
// setter stays free of them: RegisterSpeedTarget<CharacterMovement>([](auto& m, float s) { ... }).
#pragma once

#include <functional>
#include <typeindex>

#include "host/component.h"
#include "host/ref.h"

namespace crumble {

class CharacterController;

class CharacterSpeedSetter : public host::Component {
 public:
  float InitialSpeed = 0.0f;
  float SizeToSpeedFactor = 0.0f;
  /// The movement component (optional).
  host::Ref<host::Component> Character;
  /// The navigation agent (optional).
  host::Ref<host::Component> Agent;
  host::Ref<crumble::CharacterController> CharacterController;

  /// InitialSpeed + CharacterSize × SizeToSpeedFactor of the body's active stage (InitialSpeed
  /// before it has one).
  float CalculatedSpeed() const;

  void Awake() override;
  void Start() override;

  using SpeedApplier = std::function<void(host::Component&, float)>;
  /// Teaches every setter how to give a component of type T its speed.
  template <class T>
  static bool RegisterSpeedTarget(std::function<void(T&, float)> apply) {
    AddSpeedTarget(
        typeid(T), [apply](host::Component& c, float speed) { apply(static_cast<T&>(c), speed); },
        [](host::Component& c) { return dynamic_cast<T*>(&c) != nullptr; });
    return true;
  }

 private:
  static void AddSpeedTarget(std::type_index type, SpeedApplier apply, std::function<bool(host::Component&)> accepts);
  /// Applies the speed when `target` is of a registered type; false otherwise.
  static bool ApplySpeed(host::Component& target, float speed);
  /// A component of the object of a registered type other than `other`, or null.
  host::Component* FindSpeedTarget(const host::Component* other) const;
  void VoxelOnOnDataChanged();
};

}  // namespace crumble
