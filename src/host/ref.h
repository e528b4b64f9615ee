// Weak references between scene objects and components. A Ref reads as null once what it points
// at has been destroyed; it never dangles.
// Main thread only; use what Get() returns within the current call and keep the Ref, not the
// pointer.
#pragma once

#include <memory>

#include "host/event.h"

namespace crumble::host {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : target_(other.Get()), lifetime_(other.GetLifetime()) {}

  void Reset(T* target = nullptr) {
    target_ = target;
    lifetime_ = target ? target->GetLifetime() : Lifetime{};
  }

  /// The target, or null when there is none or it was destroyed.
  T* Get() const { return (target_ && !lifetime_.expired()) ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  Lifetime GetLifetime() const { return lifetime_; }

 private:
  T* target_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace crumble::host
