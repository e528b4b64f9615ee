// Primitive meshes built on the CPU (no GL needed): a cube for the bodies' inner cubes, a plane for
// the ground and a quad for effects. They use the same interleaved 52-byte vertex as voxel quads and
// the same winding: every triangle runs clockwise seen from outside, in the left-handed world. Their
// texture coordinates cover one voxel face of the voxel texture (the middle half of its cell at
// (0, 0)), so that with the voxel texture each face looks like one large voxel face.
// Each call makes a new mesh the caller owns (shared_ptr); StandardVertexLayout() refers to static
// storage, valid for the run.
#pragma once

#include <array>
#include <memory>

#include "host/math.h"
#include "host/mesh.h"

namespace crumble::host {

/// Position (w = 1), normal, colour, texture coordinate: 52 bytes, the voxel quads' layout.
struct StandardVertex {
  Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
  Vec3 normal{0.0f, 1.0f, 0.0f};
  Rgba color{1.0f};
  Vec2 uv{0.0f};
};
static_assert(sizeof(StandardVertex) == 52, "StandardVertex must match the 52-byte vertex stream");

/// The vertex layout of StandardVertex.
const std::array<VertexAttribute, 4>& StandardVertexLayout();

/// A cube of edge `size` centred at the origin: 24 vertices, a face's four of them sharing its normal.
std::shared_ptr<Mesh> CreateCubeMesh(float size = 1.0f);
/// A square of edge `size` in the x-z plane facing up (+y), centred at the origin, split into
/// `subdivisions` x `subdivisions` cells. [Limit: subdivisions 1..100]
std::shared_ptr<Mesh> CreatePlaneMesh(float size = 10.0f, int subdivisions = 1);
/// A unit square in the x-y plane facing -z (towards a camera that looks along +z).
std::shared_ptr<Mesh> CreateQuadMesh(float size = 1.0f);

}  // namespace crumble::host
