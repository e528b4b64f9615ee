// Conversions between the game's maths types and Bullet's. Internal to host/physics.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "host/math.h"

namespace crumble::host {

inline btVector3 ToBullet(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBullet(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion ToBullet(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBullet(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

}  // namespace crumble::host
