// Shared by the picture tests: an offscreen device with a renderer, a voxel block mesh built quad by
// quad in the 52-byte voxel layout, and pixel statistics.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/math.h"
#include "host/mesh.h"
#include "host/render/graphics_device.h"
#include "host/render/image.h"
#include "host/render/renderer.h"

namespace crumble::host::render_test {

inline constexpr int PictureSize = 256;

/// An offscreen GL context and a renderer drawing 256 x 256 pictures.
struct Offscreen {
  explicit Offscreen(GraphicsApi api = GraphicsApi::OpenGl33Core, int size = PictureSize);
  GraphicsDevice device;
  Renderer renderer;
};

/// One vertex of a voxel quad, in buffer order: position, normal, colour, texture coordinate.
struct QuadVertex {
  Vec4 position;
  Vec3 normal;
  Rgba color;
  Vec2 uv;
};
static_assert(sizeof(QuadVertex) == 52);

/// A quad of four QuadVertex (first, second, third, fourth).
using Quad = std::array<QuadVertex, 4>;

/// Normals of the six voxel sides in side order: up, down, +x, -x, +z, -z.
extern const std::array<Vec3i, 6> SideNormals;

/// The quad drawn for side `side` of voxel `voxel`, with the voxel colour written in.
Quad VoxelQuad(Vec3i voxel, int side, float voxelSize, Rgba color);
/// A quad that draws nothing: every field zero.
Quad DeletedQuad();

/// A mesh of voxel quads, one slot per quad, triangles (second, first, third) and (fourth, third,
/// first) of each slot.
class VoxelBlock {
 public:
  /// A block of `size`^3 voxels, (0, 0, 0) to (size - 1, ...), only its outer sides drawn. `colorOf`
  /// gives the colour of a side; by default every side is `color`.
  VoxelBlock(int size, float voxelSize, Rgba color, IndexFormat format = IndexFormat::UInt16,
             const std::function<Rgba(Vec3i voxel, int side)>& colorOf = {});

  std::shared_ptr<Mesh> mesh;
  std::vector<Quad> quads;
  /// Voxel and side of each quad slot.
  std::vector<std::pair<Vec3i, int>> slots;
  float voxelSize;

  /// Writes quad slot `slot` into the mesh (the vertex data only).
  void WriteSlot(int slot, const Quad& quad);
  /// Slot of the quad for that voxel and side, or -1.
  int SlotOf(Vec3i voxel, int side) const;
  /// Appends a quad in a new slot, growing the buffers as the game does when a voxel is added.
  void Append(const Quad& quad);
  /// Sizes the buffers to the quads and hands over the quads from `firstQuad` on (the mesh keeps
  /// no copy: the device holds the rest) and every index.
  void RebuildBuffers(int firstQuad = 0);
  /// A new mesh of the same quads, indices and bounds, marked for upload.
  std::shared_ptr<Mesh> CopyOfQuads() const;
};

/// Draw item of a voxel mesh: vertex colours and the voxel texture.
DrawItem VoxelItem(const std::shared_ptr<Mesh>& mesh, const Mat4& placement = Mat4(1.0f));

/// Perceived brightness 0..1.
float Brightness(Rgba8 p);
/// True when the pixel is within `tolerance` (per channel, 0..255) of colour `c`.
bool Near(Rgba8 p, Rgba c, int tolerance);
/// Share of the pixels in the rectangle [x0, x1) x [y0, y1) for which `test` holds.
double Share(const Image& image, int x0, int y0, int x1, int y1, const std::function<bool(Rgba8)>& test);
/// Mean brightness of the rectangle.
double MeanBrightness(const Image& image, int x0, int y0, int x1, int y1);
/// The pixel a world point falls on (row 0 at the top); nullopt behind the camera.
std::optional<std::pair<int, int>> PixelOf(const CameraView& camera, Vec3 world, int width, int height);
/// Distinct colours of a PNG file, each channel quantised to 4 bits; -1 when it cannot be read.
/// `width` and `height` receive its size.
int DistinctColoursOfPng(const std::string& path, int& width, int& height);
/// Saves the picture next to the test binary when CRUMBLE_KEEP_PICTURES is set, for looking at.
void KeepPicture(const Image& image, const std::string& name);

}  // namespace crumble::host::render_test
