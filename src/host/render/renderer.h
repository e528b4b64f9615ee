// Draws a list of meshes seen from one camera into an offscreen colour target: a shadow pass for
// the directional light, then the lit pass over the sky colour and the ground plane. The picture
// can be read back (screenshots, tests) and shown in the window (Present).
//
// Needs a current GL context (a GraphicsDevice) for its whole life. Not thread-safe: main thread.
//
// Index:
//   DrawItem, FrameStats  what one frame is given and what it did
//   Renderer              the passes, the mesh cache, read-back and presentation
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "host/mesh.h"
#include "host/render/camera_view.h"
#include "host/render/cube_batch.h"
#include "host/render/gl_object.h"
#include "host/render/image.h"
#include "host/render/render_settings.h"
#include "host/render/shader_program.h"
#include "host/render/shadow_fit.h"

namespace crumble::host {

class GpuMesh;
class CubeBatchDrawer;

/// One mesh to draw. The renderer keeps the device copy of the mesh for as long as the mesh lives
/// and uploads it again when the mesh was marked for upload since the last frame.
struct DrawItem {
  std::shared_ptr<Mesh> mesh;
  Mat4 localToWorld{1.0f};
  Rgba materialColor{1.0f};
  /// Multiplies the material colour by the vertex colours.
  bool vertexColors = true;
  /// Multiplies by the voxel texture at the vertices' texture coordinates.
  bool voxelTexture = false;
  bool castShadows = true;
  /// Where the mesh is in the world, for culling and shadow fitting; by default the mesh's bounds
  /// under localToWorld.
  std::optional<Aabb> worldBounds;
};

struct FrameStats {
  int drawCalls = 0;
  uint64_t triangles = 0;
  /// Meshes whose data went to the device this frame, and how many bytes.
  int meshUploads = 0;
  uint64_t uploadedBytes = 0;
  /// Device buffers made anew this frame (new meshes, growth past a buffer's room, new layouts or
  /// index formats); every other upload sent only changed ranges.
  int bufferReallocations = 0;
  /// Items outside the camera's view, not drawn.
  int culledItems = 0;
  /// Items whose mesh cannot be drawn safely (see GpuMesh::Problem).
  int refusedItems = 0;
  /// Cubes of the cube batches (particles) drawn, one draw call per non-empty batch.
  uint64_t cubes = 0;
};

class Renderer {
 public:
  /// Builds the shaders, the voxel texture and the targets; throws GraphicsError naming what
  /// failed. `dialect` must match the current context (GLSL ES for an ES context).
  Renderer(ShaderDialect dialect, int width, int height);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  RenderSettings& Settings() { return settings_; }
  const RenderSettings& Settings() const { return settings_; }

  /// Resizes the colour target (no-op when unchanged). [Limit: > 0 each]
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  /// Draws one frame into the colour target; the cube batches (particles) go over the meshes.
  void Render(const CameraView& camera, std::span<const DrawItem> items, std::span<const CubeBatch> cubes = {});
  /// Fills the colour target with the sky colour alone (a frame without a camera).
  void Clear();
  /// Binds the colour target for drawing over the frame (the UI), with a viewport covering it.
  void BindTarget() const;
  const FrameStats& LastFrameStats() const { return stats_; }
  /// The last shadow box (valid = false when the last frame had no shadow pass).
  const ShadowProjection& LastShadowProjection() const { return shadow_; }

  /// The colour target as a picture, top row first.
  Image ReadPixels() const;
  /// Copies the colour target into the default framebuffer of the given size, scaled to fit.
  void PresentTo(int drawableWidth, int drawableHeight) const;

  /// Device copies held for meshes (dead meshes' copies are freed at the next frame).
  size_t CachedMeshCount() const { return meshCache_.size(); }

 private:
  struct CacheEntry {
    std::weak_ptr<Mesh> owner;
    std::unique_ptr<GpuMesh> gpu;
  };
  struct Prepared {
    const DrawItem* item;
    GpuMesh* gpu;
    Aabb bounds;
  };

  void CreateTargets();
  void CreateShadowMap(int size);
  void CreateVoxelTexture();
  GpuMesh* Synchronise(const std::shared_ptr<Mesh>& mesh);
  void DropDeadMeshes();
  void ShadowPass(std::span<const Prepared> items);
  void LitPass(const CameraView& camera, std::span<const Prepared> items);
  void DrawLit(const Mat4& localToWorld, const Rgba& color, bool vertexColors, bool texture, const GpuMesh& gpu);

  // First, so that meshes made while the renderer is built (the ground) already stage their data.
  MeshDataTaker taker_;
  RenderSettings settings_;
  ShaderDialect dialect_;
  int width_ = 0;
  int height_ = 0;
  ShaderProgram lit_;
  ShaderProgram depth_;
  GlObject colorBuffer_;
  GlObject depthBuffer_;
  GlObject framebuffer_;
  GlObject voxelTexture_;
  GlObject shadowTexture_;
  GlObject shadowFramebuffer_;
  int shadowMapSize_ = 0;
  std::shared_ptr<Mesh> groundMesh_;
  std::unordered_map<const Mesh*, CacheEntry> meshCache_;
  std::vector<Prepared> prepared_;
  std::vector<Aabb> casterBounds_;
  ShadowProjection shadow_;
  FrameStats stats_;
  std::unique_ptr<CubeBatchDrawer> cubeDrawer_;  // made at the first frame with cubes
};

}  // namespace crumble::host
