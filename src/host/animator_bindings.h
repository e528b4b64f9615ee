// What animation clips may touch: float fields of components that curves animate, and methods that
// animation events call. Game code registers them from static initialisers in its .cpp:
//
//   static const bool animated = host::RegisterAnimatableFloat<CharacterJumpOffseter>(
//       "CharacterJumpOffseter", "Offset", &CharacterJumpOffseter::Offset);
//   static const bool received = host::RegisterAnimationEvent<CharacterAnimation, AttackType>(
//       "AttackAnimationEvent", &CharacterAnimation::AttackAnimationEvent);
//
// Besides registered fields, a curve may animate its object's transform: component "Transform",
// fields "LocalPosition.x|y|z" and "LocalScale.x|y|z".
//
// Registration runs in static initialisers and look-ups on the main thread; the pointers Find*
// return point into the registry and stay valid for the whole run.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "host/component.h"
#include "host/field_codec.h"

namespace crumble::host {

/// The address of the field inside `component`, or null when the component is of another type.
using FloatFieldAccessor = std::function<float*(Component& component)>;

/// A call of an event method with its argument already decoded; false when the component is of
/// another type (nothing was called).
using BoundEventCall = std::function<bool(Component& component)>;
/// Decodes an authored argument (failing through ctx on a bad one) into a call.
using EventCallBinder = std::function<BoundEventCall(const Json& argument, ReadContext& ctx)>;

void AddAnimatableFloat(const std::string& component, const std::string& field, FloatFieldAccessor accessor);
/// The accessor registered for a component type name and field, or null.
const FloatFieldAccessor* FindAnimatableFloat(const std::string& component, const std::string& field);

void AddAnimationEventReceiver(const std::string& function, EventCallBinder binder);
/// Every binder registered under a method name (several component types may receive one name).
const std::vector<EventCallBinder>* FindAnimationEventReceivers(const std::string& function);

template <class T>
bool RegisterAnimatableFloat(const std::string& component, const std::string& field, float T::*member) {
  static_assert(std::is_base_of_v<Component, T>, "curves animate fields of components");
  AddAnimatableFloat(component, field, [member](Component& c) -> float* {
    T* t = dynamic_cast<T*>(&c);
    return t ? &(t->*member) : nullptr;
  });
  return true;
}

/// A method with one argument, read from the event's authored "Argument" with the codec of its
/// type (numbers, strings, registered enum names).
template <class T, class Arg>
bool RegisterAnimationEvent(const std::string& function, void (T::*method)(Arg)) {
  static_assert(std::is_base_of_v<Component, T>, "animation events call methods of components");
  using Value = std::decay_t<Arg>;
  AddAnimationEventReceiver(function, [method](const Json& argument, ReadContext& ctx) -> BoundEventCall {
    Value value{};
    FieldCodec<Value>::Read(value, argument, ctx);
    return [method, value](Component& c) {
      T* t = dynamic_cast<T*>(&c);
      if (!t) return false;
      (t->*method)(value);
      return true;
    };
  });
  return true;
}

}  // namespace crumble::host
