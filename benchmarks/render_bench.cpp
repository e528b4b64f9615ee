// Rendering figures on the machine's GL (Mesa's software rasteriser where there is no GPU): the
// time to draw a level-sized voxel scene at phone resolution, against a 60 Hz frame, with and
// without the shadow pass; what a one-voxel edit costs to upload against sending the whole mesh; and
// what a mesh growing every frame sends, against sending it whole.
#include <epoxy/gl.h>

#include <chrono>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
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

/// A small offscreen picture without shadows, for figures where the upload is what is measured.
struct UploadStage {
  static host::GraphicsDeviceOptions Options() {
    host::GraphicsDeviceOptions options;
    options.width = 64;
    options.height = 64;
    options.offscreen = true;
    return options;
  }
  host::GraphicsDevice device{Options()};
  host::Renderer renderer{host::ShaderDialect::Glsl330Core, 64, 64};
  UploadStage() { renderer.Settings().shadows.enabled = false; }
};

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
  UploadStage stage;
  host::Renderer& renderer = stage.renderer;
  DrawItem item;
  item.mesh = VoxelBox(64, 32, 64);  // 16384 quad slots, 3.4 MB of vertices
  // The quad to recolour, taken while the mesh still stages its data (the device holds it after).
  std::vector<std::byte> quad(4 * sizeof(StandardVertex));
  std::memcpy(quad.data(), item.mesh->StagedVertexData().front().bytes.data() + 8000 * quad.size(), quad.size());
  // Looking away: the draw costs nothing, the upload is what is measured.
  auto camera = host::CameraView::LookAt(Vec3(0, 0, -50), Vec3(0, 0, -100), 50.0f, 1.0f, 0.1f, 10.0f);
  renderer.Render(camera, std::span<const DrawItem>(&item, 1));
  glFinish();
  int flip = 0;
  double edit = MedianSeconds(
      31,
      [&] {
        renderer.Render(camera, std::span<const DrawItem>(&item, 1));
        glFinish();
      },
      [&] {
        // Recolour one quad in the middle of the buffer, as the colour job does.
        reinterpret_cast<StandardVertex*>(quad.data())->color.r = float(++flip % 2);
        item.mesh->SetVertexBufferData(std::span<const std::byte>(quad), 8000 * 4);
        item.mesh->UploadMeshData();
      });
  uint64_t editBytes = renderer.LastFrameStats().uploadedBytes;
  // A mesh new to the renderer is sent whole.
  DrawItem copy = item;
  double whole = MedianSeconds(
      31,
      [&] {
        renderer.Render(camera, std::span<const DrawItem>(&copy, 1));
        glFinish();
      },
      [&] { copy.mesh = VoxelBox(64, 32, 64); });
  uint64_t wholeBytes = renderer.LastFrameStats().uploadedBytes;
  PrintAgainst("render/upload one recoloured voxel (baseline: whole mesh)", edit * 1000.0, whole * 1000.0, "ms");
  PrintAgainst("render/upload bytes of one recoloured voxel (baseline: whole mesh)", double(editBytes),
               double(wholeBytes), "bytes");
}

// Appends `quads` quads of a 32-bit voxel mesh layout (the vertex data only changes in the tail, as a
// gathering body's mesh does) and marks the mesh for upload.
void AppendQuads(Mesh& mesh, int quads) {
  int firstVertex = mesh.VertexCount();
  int firstIndex = mesh.IndexCount();
  std::vector<StandardVertex> vertices(size_t(quads) * 4);
  for (size_t i = 0; i < vertices.size(); ++i) {
    float x = float(firstVertex + int(i)) * 0.001f;
    int corner = i % 4;  // 0 and 1 at the bottom, 2 and 3 at the top
    vertices[i] = {Vec4(x, corner < 2 ? 0.0f : 1.0f, float(i % 2), 1.0f), Vec3(0, 0, -1), Rgba(0.5f), Vec2(0.03125f)};
  }
  std::vector<uint32_t> indices;
  for (uint32_t s = 0; s < uint32_t(quads); ++s) {
    uint32_t v = uint32_t(firstVertex) + 4 * s;
    for (uint32_t i : {v + 1, v, v + 2, v + 3, v + 2, v}) indices.push_back(i);
  }
  mesh.SetVertexBufferParams(firstVertex + int(vertices.size()), host::StandardVertexLayout());
  mesh.SetVertexBufferData(std::span<const StandardVertex>(vertices), firstVertex);
  mesh.SetIndexBufferParams(firstIndex + int(indices.size()), host::IndexFormat::UInt32);
  mesh.SetIndexBufferData(std::span<const uint32_t>(indices), firstIndex);
  mesh.SetSubMeshCount(1);
  mesh.SetSubMesh(0, {0, mesh.IndexCount()});
  mesh.UploadMeshData();
}

CRUMBLE_BENCHMARK("render/growth") {
  UploadStage stage;
  host::Renderer& renderer = stage.renderer;
  // Looking away: the draw costs nothing, the upload is what is measured.
  auto camera = host::CameraView::LookAt(Vec3(0, 0, -50), Vec3(0, 0, -100), 50.0f, 1.0f, 0.1f, 10.0f);
  const int startQuads = 32768, frames = 240;
  for (int quadsPerFrame : {16, 256}) {
    DrawItem item;
    item.mesh = std::make_shared<Mesh>();
    AppendQuads(*item.mesh, startQuads);
    renderer.Render(camera, std::span<const DrawItem>(&item, 1));
    double sent = 0, whole = 0, remade = 0, growMs = 0;
    for (int frame = 0; frame < frames; ++frame) {
      AppendQuads(*item.mesh, quadsPerFrame);
      auto begin = std::chrono::steady_clock::now();
      renderer.Render(camera, std::span<const DrawItem>(&item, 1));
      glFinish();
      growMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      sent += double(renderer.LastFrameStats().uploadedBytes);
      whole += double(item.mesh->VertexBufferBytes() + item.mesh->IndexBytes().size());
      remade += renderer.LastFrameStats().bufferReallocations > 0 ? 1 : 0;
    }
    // The same frames sending the mesh whole, as a mesh new to the renderer is.
    DrawItem copy = item;
    double wholeMs = 1000.0 * MedianSeconds(
                                  15,
                                  [&] {
                                    renderer.Render(camera, std::span<const DrawItem>(&copy, 1));
                                    glFinish();
                                  },
                                  [&] {
                                    // A mesh of as many quads, new to the renderer.
                                    copy.mesh = std::make_shared<Mesh>();
                                    AppendQuads(*copy.mesh, item.mesh->VertexCount() / 4);
                                  });
    std::string name = "render/growth " + std::to_string(quadsPerFrame) + " quads a frame from " +
                       std::to_string(startQuads / 1024) + "k quads";
    PrintAgainst(name + ": bytes sent per frame (baseline: the whole mesh)", sent / frames / 1024.0,
                 whole / frames / 1024.0, "KiB");
    PrintAgainst(name + ": upload time per frame (baseline: the whole mesh)", growMs / frames, wholeMs, "ms");
    Print(name + ": frames that made new device buffers", remade, "of " + std::to_string(frames));
  }
}

}  // namespace
}  // namespace crumble::bench
