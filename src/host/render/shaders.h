// Sources of the renderer's shaders, in the common subset of GLSL 3.30 core and GLSL ES 3.00 (the
// version line and precisions come from ShaderPreamble).
//
// Vertex attribute locations are fixed for every mesh: see VertexAttributeLocation.
#pragma once

#include <string_view>

#include "host/mesh.h"

namespace crumble::host {

/// The attribute location each kind of vertex attribute is bound to in every shader.
constexpr unsigned int VertexAttributeLocation(VertexAttributeKind kind) {
  switch (kind) {
    case VertexAttributeKind::Position: return 0;
    case VertexAttributeKind::Normal: return 1;
    case VertexAttributeKind::Color: return 2;
    case VertexAttributeKind::TexCoord0: return 3;
  }
  return 0;
}

namespace shaders {

/// Lit surfaces: material colour, vertex colours, the voxel texture, one directional light with a
/// shadow map, hemisphere ambient light and distance fog.
extern const std::string_view LitVertex;
extern const std::string_view LitFragment;

/// Depth only, for the shadow map.
extern const std::string_view DepthVertex;
extern const std::string_view DepthFragment;

}  // namespace shaders
}  // namespace crumble::host
