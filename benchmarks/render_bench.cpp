// Rendering figures on the machine's GL (Mesa's software rasteriser where there is no GPU): the
// time to draw a level-sized voxel scene at phone resolution, against a 60 Hz frame, with and
// without the shadow pass; and what a one-voxel edit costs to upload against sending the whole mesh.
#include <epoxy/gl.h>

#include <chrono>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "bench.h"
#include "host/render/graphics_device.h"
#include "host/render/primitive_meshes.h"
#include "host/render/renderer.h"

namespace crumble::bench {
namespace {

using host::DrawItem;
using host::Mesh;
using host::StandardVertex;

constexpr float VoxelSize = 0.1f;

// The outer sides of a solid box of voxels, one quad slot each, with the voxel mesh's index pattern.
std::shared_ptr<Mesh> VoxelBox(int sx, int sy, int sz) {
  std::vector<StandardVertex> vertices;
  const float h = VoxelSize * 0.5f;
  auto addQuad = [&](Vec3 centre, Vec3 normal, Vec3 u, Vec3 v, Rgba color) {
    // Corners in the order that makes triangles (1, 0, 2), (3, 2, 0) clockwise from outside.
    const Vec3 corners[4] = {centre + (u + v) * h, centre + (-u + v) * h, centre + (-u - v) * h, centre + (u - v) * h};
    bool along = glm::dot(glm::cross(corners[0] - corners[1], corners[2] - corners[1]), normal) > 0.0f;
    for (int i = 0; i < 4; ++i) {
      Vec3 p = corners[along ? i : 3 - i] + normal * h;
      vertices.push_back({Vec4(p, 1.0f), normal, color, Vec2(0.03125f)});
    }
  };
  for (int x = 0; x < sx; ++x)
    for (int y = 0; y < sy; ++y)
      for (int z = 0; z < sz; ++z) {
        Vec3 c = Vec3(float(x), float(y), float(z)) * VoxelSize;
        Rgba color(0.4f + 0.5f * float((x + y) % 2), 0.5f, 0.4f + 0.4f * float(z % 3) / 2.0f, 1.0f);
        if (y == sy - 1) addQuad(c, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, color);
        if (y == 0) addQuad(c, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, color);
        if (x == sx - 1) addQuad(c, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, color);
        if (x == 0) addQuad(c, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, color);
        if (z == sz - 1) addQuad(c, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, color);
        if (z == 0) addQuad(c, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, color);
      }
  std::vector<uint16_t> indices;
  for (uint32_t s = 0; s < vertices.size() / 4; ++s)
    for (uint32_t i : {4 * s + 1, 4 * s, 4 * s + 2, 4 * s + 3, 4 * s + 2, 4 * s}) indices.push_back(uint16_t(i));
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertexBufferParams(int(vertices.size()), host::StandardVertexLayout());
  mesh->SetVertexBufferData(std::span<const StandardVertex>(vertices));
  mesh->SetIndexBufferParams(int(indices.size()), host::IndexFormat::UInt16);
  mesh->SetIndexBufferData(std::span<const uint16_t>(indices));
  mesh->SetSubMeshCount(1);
  mesh->SetSubMesh(0, {0, int(indices.size())});
  mesh->SetBounds(Aabb::FromMinMax(Vec3(-h), Vec3(float(sx), float(sy), float(sz)) * VoxelSize - Vec3(h)));
  mesh->UploadMeshData();
  return mesh;
}

struct Level {
  std::vector<DrawItem> items;
  int quads = 0;
};

// Four structures of 32 x 16 x 32 voxels (4096 quad slots each, 16384 in all: the most one
// 16-bit voxel mesh holds, spread as a level spreads them) around the origin.
Level FourStructures() {
  Level level;
  const Vec3 offsets[4] = {{-4, 0, -4}, {1, 0, -4}, {-4, 0, 1}, {1, 0, 1}};
  for (Vec3 offset : offsets) {
    DrawItem item;
    item.mesh = VoxelBox(32, 16, 32);
    item.localToWorld = glm::translate(Mat4(1.0f), offset);
    item.voxelTexture = true;
    level.quads += item.mesh->VertexCount() / 4;
    level.items.push_back(item);
  }
  return level;
}

double FrameMs(host::Renderer& renderer, const host::CameraView& camera, const Level& level) {
  return 1000.0 * MedianSeconds(15, [&] {
           renderer.Render(camera, level.items);
           glFinish();
         });
}

CRUMBLE_BENCHMARK("render/frame") {
  host::GraphicsDeviceOptions options;
  options.width = 540;
  options.height = 960;
  options.offscreen = true;
  host::GraphicsDevice device(options);
  host::Renderer renderer(host::ShaderDialect::Glsl330Core, 540, 960);
  Level level = FourStructures();
  auto camera = host::CameraView::LookAt(Vec3(0, 9, -9), Vec3(0, 0.5f, 0), 50.0f, 540.0f / 960.0f, 0.1f, 200.0f);
  renderer.Render(camera, level.items);  // first uploads
  glFinish();
  double withShadows = FrameMs(renderer, camera, level);
  Print("render/frame 540x960, " + std::to_string(level.quads) + " voxel quads: share of a 60 Hz frame",
        withShadows / FrameMilliseconds, "frames");
  renderer.Settings().shadows.enabled = false;
  double withoutShadows = FrameMs(renderer, camera, level);
  PrintAgainst("render/frame with shadows (baseline: without)", withShadows, withoutShadows, "ms");
}

CRUMBLE_BENCHMARK("render/upload") {
  host::GraphicsDeviceOptions options;
  options.width = 64;
  options.height = 64;
  options.offscreen = true;
  host::GraphicsDevice device(options);
  host::Renderer renderer(host::ShaderDialect::Glsl330Core, 64, 64);
  renderer.Settings().shadows.enabled = false;
  DrawItem item;
  item.mesh = VoxelBox(64, 32, 64);  // 16384 quad slots, 3.4 MB of vertices
  // Looking away: the draw costs nothing, the upload is what is measured.
  auto camera = host::CameraView::LookAt(Vec3(0, 0, -50), Vec3(0, 0, -100), 50.0f, 1.0f, 0.1f, 10.0f);
  renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  glFinish();
  std::vector<std::byte> quad(4 * sizeof(StandardVertex));
  int flip = 0;
  double edit = MedianSeconds(
      31, [&] { renderer.Render(camera, std::span<const DrawItem>(&item, 1)); glFinish(); },
      [&] {
        // Recolour one quad in the middle of the buffer, as the colour job does.
        std::memcpy(quad.data(), item.mesh->VertexBytes().data() + 8000 * quad.size(), quad.size());
        reinterpret_cast<StandardVertex*>(quad.data())->color.r = float(++flip % 2);
        item.mesh->SetVertexBufferData(std::span<const std::byte>(quad), 8000 * 4);
        item.mesh->UploadMeshData();
      });
  uint64_t editBytes = renderer.LastFrameStats().uploadedBytes;
  double whole = MedianSeconds(
      31, [&] { renderer.Render(camera, std::span<const DrawItem>(&item, 1)); glFinish(); },
      [&] {
        // A resized mesh is sent whole.
        item.mesh->SetVertexBufferParams(item.mesh->VertexCount() - 4, host::StandardVertexLayout());
        item.mesh->SetVertexBufferParams(item.mesh->VertexCount() + 4, host::StandardVertexLayout());
        item.mesh->UploadMeshData();
      });
  uint64_t wholeBytes = renderer.LastFrameStats().uploadedBytes;
  PrintAgainst("render/upload one recoloured voxel (baseline: whole mesh)", edit * 1000.0, whole * 1000.0, "ms");
  PrintAgainst("render/upload bytes of one recoloured voxel (baseline: whole mesh)", double(editBytes),
               double(wholeBytes), "bytes");
}

}  // namespace
}  // namespace crumble::bench
