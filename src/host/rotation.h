// Turning helpers for objects that face where they go.
#pragma once

#include "host/math.h"

namespace crumble::host {

/// The rotation that looks along `forward` with `up` as up (left-handed: +z forward).
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));
/// `from` turned toward `to` by at most `maxDegrees` (reaching it when nearer).
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

}  // namespace crumble::host
