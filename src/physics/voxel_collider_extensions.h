// The builder operations that configure a voxel box for one of its two roles. Each takes a box,
// changes it and returns the same box, so that calls chain; the chains of the collider builder
// (voxel_mesh_collider.h) are, in this order:
//   attached voxel: Pop, AtPosition, WithData, WithSize, WithLayer, AsStatic, AsActive
//   falling voxel:  Pop, AtPosition, WithData, WithSize, WithLayer, WithScale, AsDetached, AsActive
// Activation always comes last, so that a box enters the physics world placed, sized and set up.
// Main thread only; each returns the box it was given, which the pool still owns.
#pragma once

#include "host/math.h"
#include "physics/voxel_collider.h"
#include "physics/voxel_collider_metadata.h"

namespace crumble::VoxelColliderExtensions {

/// Sets the world position of the box's object (its transform, not the physics body).
VoxelCollider& AtPosition(VoxelCollider& collider, Vec3 position);
VoxelCollider& WithData(VoxelCollider& collider, const VoxelColliderMetadata& metadata);
/// Size = s, then the collision size is updated.
VoxelCollider& WithSize(VoxelCollider& collider, float size);
/// Scale = s, then the collision size is updated.
VoxelCollider& WithScale(VoxelCollider& collider, float scale);
/// Sets the layer of the box's object. [Limit: 0..31]
VoxelCollider& WithLayer(VoxelCollider& collider, int layer);
/// Kinematic, not interpolated, detecting collisions, still, upright; IsDetached = false.
VoxelCollider& AsStatic(VoxelCollider& collider);
/// Simulated, interpolated, detecting collisions, still, upright; IsDetached = true.
VoxelCollider& AsDetached(VoxelCollider& collider);
/// Activates the box's object (which stamps EnabledAt).
VoxelCollider& AsActive(VoxelCollider& collider);

}  // namespace crumble::VoxelColliderExtensions
