// How a push given to a simulated body acts on it.
#pragma once

namespace crumble::host {

enum class ForceMode {
  /// A force in newtons, acting over the next physics step (mass-dependent).
  Force,
  /// An acceleration in m/s², acting over the next physics step (mass-independent).
  Acceleration,
  /// An impulse in N·s, applied at once (mass-dependent).
  Impulse,
  /// A change of velocity in m/s, applied at once (mass-independent).
  VelocityChange,
};

}  // namespace crumble::host
