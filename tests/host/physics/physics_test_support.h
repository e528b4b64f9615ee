// A box-shaped physics object for the physics tests: placed upright, and when simulated kept from
// tipping over, as voxel pieces are.
#pragma once

#include <memory>

#include "host/physics/physics_world.h"

namespace crumble::host::test_support {

inline std::unique_ptr<PhysicsObject> Box(Vec3 position, Vec3 size, Motion motion) {
  auto o = std::make_unique<PhysicsObject>();
  ShapeDesc shape;
  shape.size = size;
  o->SetShape(shape);
  o->SetMotion(motion);
  o->SetPose(position, Quat(1, 0, 0, 0));
  if (motion == Motion::Simulated) o->SetFreezeRotation(true, false, true);
  return o;
}

}  // namespace crumble::host::test_support
