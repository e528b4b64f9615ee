// The vertex and quad records of a voxel mesh. Their byte layout is the vertex buffer's: position
// (4 floats), normal (3), colour (4), texture coordinate (2) — 52 bytes per vertex, 208 per quad.
#pragma once

#include "host/math.h"

namespace crumble {

struct VertexData {
  /// Mesh-local position; w is 1 for every live vertex and 0 for a deleted one.
  Vec4 Position{0.0f};
  Vec3 Normal{0.0f};
  Rgba Color{0.0f};
  Vec2 UV{0.0f};

  VertexData() = default;
  /// Note the argument order, which differs from the field order.
  VertexData(Vec4 position, Rgba color, Vec3 normal, Vec2 uv)
      : Position(position), Normal(normal), Color(color), UV(uv) {}

  /// Every field zero.
  static const VertexData DeletedVertex;
};
static_assert(sizeof(VertexData) == 52, "the vertex buffer layout is 52 bytes per vertex");

/// One quad: four vertices that no other quad shares. Triangles (Second, First, Third) and
/// (Fourth, Third, First).
struct SideData {
  VertexData First;
  VertexData Second;
  VertexData Third;
  VertexData Fourth;

  SideData() = default;
  SideData(VertexData first, VertexData second, VertexData third, VertexData fourth)
      : First(first), Second(second), Third(third), Fourth(fourth) {}

  /// Vertex `corner` (0 = First ... 3 = Fourth).
  VertexData& Corner(int corner) { return this->*Corners[corner]; }
  const VertexData& Corner(int corner) const { return this->*Corners[corner]; }

  /// Four deleted vertices: the quad collapses to a point at the origin and draws nothing.
  static const SideData DeletedSide;

 private:
  static constexpr VertexData SideData::*Corners[4] = {&SideData::First, &SideData::Second, &SideData::Third,
                                                       &SideData::Fourth};
};
static_assert(sizeof(SideData) == size_t(4) * 52);

inline const VertexData VertexData::DeletedVertex{};
inline const SideData SideData::DeletedSide{};

}  // namespace crumble
