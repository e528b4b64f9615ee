// Draws CubeBatches: one unit cube in a vertex buffer, the instances streamed into a second buffer
// each frame, one instanced draw call per batch. Lit like the meshes (sun and sky, fog), without
// shadows; blended by alpha over the opaque picture, depth tested but not written.
//
// Needs a current GL context for its whole life. Main thread.
#pragma once

#include <span>

#include "host/render/camera_view.h"
#include "host/render/cube_batch.h"
#include "host/render/gl_object.h"
#include "host/render/render_settings.h"
#include "host/render/shader_program.h"

namespace crumble::host {

class CubeBatchDrawer {
 public:
  explicit CubeBatchDrawer(ShaderDialect dialect);

  /// Draws every non-empty batch into the bound target; returns the draw calls made and adds the
  /// cubes drawn to `cubes`.
  int Draw(const CameraView& camera, const RenderSettings& settings, std::span<const CubeBatch> batches,
           uint64_t& cubes);

 private:
  ShaderProgram program_;
  GlObject vertexArray_;
  GlObject cubeBuffer_;
  GlObject instanceBuffer_;
  size_t instanceRoom_ = 0;
};

}  // namespace crumble::host
