/*
 * Builds voxel meshes by hand, opens an offscreen device with its renderer, and measures the
 * pictures that come out. A VoxelBlock keeps its quads and slots in step, entry for entry, and the
 * mesh buffers are written from the quads: whole by RebuildBuffers, one quad at a time by
 * WriteSlot. The constructor and CopyOfQuads finish with UploadMeshData; WriteSlot and Append
 * leave that to the caller.
 */
#include "render_test_support.h"

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace crumble::host::render_test {
namespace {

GraphicsDeviceOptions OffscreenOptions(GraphicsApi api, int size) {
  GraphicsDeviceOptions options;
  options.width = size;
  options.height = size;
  options.offscreen = true;
  options.api = api;
  return options;
}

// Corner positions of each side's template quad in units of half a voxel, and its texture
// coordinates, as the voxel mesh lays them out.
const std::array<std::array<Vec3, 4>, 6> SideCorners = {{
    {{{1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}},
    {{{1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}}},
    {{{1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1}}},
    {{{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}}},
    {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
    {{{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}},
}};
// Both tables span 1/64 to 3/64, the voxel face in the texture's first cell; the second is the
// first turned by two corners.
const std::array<Vec2, 4> UvsTurnedBack = {
    {{0.015625f, 0.046875f}, {0.015625f, 0.015625f}, {0.046875f, 0.015625f}, {0.046875f, 0.046875f}}};
const std::array<Vec2, 4> UvsTurnedOn = {
    {{0.046875f, 0.015625f}, {0.046875f, 0.046875f}, {0.015625f, 0.046875f}, {0.015625f, 0.015625f}}};

// Quads are handed to the mesh as raw vertices, so order and sizes must match QuadVertex: 16 + 12
// + 16 + 8 = 52 bytes.
std::array<VertexAttribute, 4> VoxelLayout() {
  return {{{VertexAttributeKind::Position, 4},
           {VertexAttributeKind::Normal, 3},
           {VertexAttributeKind::Color, 4},
           {VertexAttributeKind::TexCoord0, 2}}};
}

}  // namespace

Offscreen::Offscreen(GraphicsApi api, int size)
    : device(OffscreenOptions(api, size)),
      renderer(api == GraphicsApi::OpenGl33Core ? ShaderDialect::Glsl330Core : ShaderDialect::GlslEs300, size, size) {}

// Indexed by side, in the same order as SideCorners.
const std::array<Vec3i, 6> SideNormals = {{{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}};

Quad VoxelQuad(Vec3i voxel, int side, float voxelSize, Rgba color) {
  const float h = voxelSize * 0.5f;
  // Voxel coordinates name centres: voxel (2, 0, 0) of size 0.5 is centred at x = 1 and its side 2
  // lies at x = 1.25.
  const Vec3 centre = voxel.ToVec3() * voxelSize;
  const bool turnedBack = side == 0 || side == 2 || side == 5;
  Quad quad;
  for (size_t i = 0; i < 4; ++i) {
    quad[i].position = Vec4(centre + SideCorners[size_t(side)][i] * h, 1.0f);
    quad[i].normal = SideNormals[size_t(side)].ToVec3();
    quad[i].color = color;
    quad[i].uv = turnedBack ? UvsTurnedBack[i] : UvsTurnedOn[i];
  }
  return quad;
}

// All four corners coincide, so the triangles have no area, while the slot and the numbering of
// later quads stay as they were.
Quad DeletedQuad() {
  Quad quad;
  for (QuadVertex& v : quad) v = QuadVertex{Vec4(0.0f), Vec3(0.0f), Rgba(0.0f), Vec2(0.0f)};
  return quad;
}

VoxelBlock::VoxelBlock(int size, float voxelSize_, Rgba color, IndexFormat format,
                       const std::function<Rgba(Vec3i, int)>& colorOf)
    : mesh(std::make_shared<Mesh>()), voxelSize(voxelSize_) {
  auto inside = [&](Vec3i v) { return v.x >= 0 && v.y >= 0 && v.z >= 0 && v.x < size && v.y < size && v.z < size; };
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
      for (int z = 0; z < size; ++z)
        for (int side = 0; side < 6; ++side) {
          Vec3i v(x, y, z);
          // A side facing another voxel of the block gets no quad: size 2 keeps 24 of 48 sides.
          if (inside(v + SideNormals[size_t(side)])) continue;
          quads.push_back(VoxelQuad(v, side, voxelSize, colorOf ? colorOf(v, side) : color));
          slots.emplace_back(v, side);
        }
  // Stores the format in the still empty mesh, because RebuildBuffers reads it back from there.
  mesh->SetIndexBufferParams(0, format);
  RebuildBuffers();
  float h = voxelSize * 0.5f;
  // Size 4 with unit voxels spans -0.5 to 3.5 on each axis.
  mesh->SetBounds(Aabb::FromMinMax(Vec3(-h), Vec3(float(size - 1) * voxelSize + h)));
  mesh->UploadMeshData();
}

// Quads before firstQuad are not written, so the mesh must already hold them; the indices are
// rewritten in full.
void VoxelBlock::RebuildBuffers(int firstQuad) {
  mesh->SetVertexBufferParams(int(quads.size() * 4), VoxelLayout());
  // Also keeps subspan from starting past the end, which would be undefined.
  if (size_t(firstQuad) < quads.size())
    mesh->SetVertexBufferData(std::span<const Quad>(quads).subspan(size_t(firstQuad)), 4 * firstQuad);
  IndexFormat format = mesh->GetIndexFormat();
  std::vector<uint32_t> indices;
  // Slot 1 gives 5, 4, 6 and 7, 6, 4: both triangles wind clockwise seen from outside.
  for (uint32_t s = 0; s < quads.size(); ++s)
    for (uint32_t i : {4 * s + 1, 4 * s, 4 * s + 2, 4 * s + 3, 4 * s + 2, 4 * s}) indices.push_back(i);
  mesh->SetIndexBufferParams(int(indices.size()), format);
  if (format == IndexFormat::UInt16) {
    // 16-bit indices reach vertex 65535, which is room for 16384 quads.
    std::vector<uint16_t> narrow(indices.begin(), indices.end());
    mesh->SetIndexBufferData(std::span<const uint16_t>(narrow));
  } else {
    mesh->SetIndexBufferData(std::span<const uint32_t>(indices));
  }
  mesh->SetSubMeshCount(1);
  mesh->SetSubMesh(0, {0, int(indices.size())});
}

std::shared_ptr<Mesh> VoxelBlock::CopyOfQuads() const {
  VoxelBlock copy = *this;
  // The copied block still shares this one's mesh, so it needs its own before RebuildBuffers
  // writes.
  copy.mesh = std::make_shared<Mesh>();
  copy.mesh->SetIndexBufferParams(0, mesh->GetIndexFormat());
  copy.RebuildBuffers();
  copy.mesh->SetBounds(mesh->Bounds());
  copy.mesh->UploadMeshData();
  return copy.mesh;
}

// The slot must exist. Its voxel and side stay recorded, so SlotOf finds it even after a
// DeletedQuad is written.
void VoxelBlock::WriteSlot(int slot, const Quad& quad) {
  quads[size_t(slot)] = quad;
  mesh->SetVertexBufferData(std::span<const Quad>(&quads[size_t(slot)], 1), slot * 4);
}

// Returns -1 for a side that has no quad, such as one inside the block.
int VoxelBlock::SlotOf(Vec3i voxel, int side) const {
  for (size_t s = 0; s < slots.size(); ++s)
    if (slots[s].first == voxel && slots[s].second == side) return int(s);
  return -1;
}

void VoxelBlock::Append(const Quad& quad) {
  quads.push_back(quad);
  // Side -1 keeps the appended quad from matching any real side in SlotOf.
  slots.emplace_back(Vec3i(), -1);
  RebuildBuffers();
}

DrawItem VoxelItem(const std::shared_ptr<Mesh>& mesh, const Mat4& placement) {
  DrawItem item;
  item.mesh = mesh;
  item.localToWorld = placement;
  item.vertexColors = true;
  item.voxelTexture = true;
  return item;
}

float Brightness(Rgba8 p) { return (0.299f * p.r + 0.587f * p.g + 0.114f * p.b) / 255.0f; }

// Tolerance is in steps of 1/255 per channel, and alpha is ignored: 0.5 becomes 128, so a
// tolerance of 2 accepts 126 to 130.
bool Near(Rgba8 p, Rgba c, int tolerance) {
  auto close = [&](uint8_t v, float f) { return std::abs(int(v) - int(std::lround(f * 255.0f))) <= tolerance; };
  return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

// x1 and y1 are exclusive, and an empty rectangle gives 0.
double Share(const Image& image, int x0, int y0, int x1, int y1, const std::function<bool(Rgba8)>& test) {
  int count = 0, total = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      ++total;
      if (test(image.At(x, y))) ++count;
    }
  return total == 0 ? 0.0 : double(count) / double(total);
}

double MeanBrightness(const Image& image, int x0, int y0, int x1, int y1) {
  double sum = 0.0;
  int total = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      sum += Brightness(image.At(x, y));
      ++total;
    }
  return total == 0 ? 0.0 : sum / total;
}

std::optional<std::pair<int, int>> PixelOf(const CameraView& camera, Vec3 world, int width, int height) {
  Vec4 clip = camera.WorldToClip() * Vec4(world, 1.0f);
  // At or behind the eye the division would fail or mirror the point.
  if (clip.w <= 0.0f) return std::nullopt;
  Vec3 ndc = Vec3(clip) / clip.w;
  int x = int(std::floor((ndc.x * 0.5f + 0.5f) * float(width)));
  // Rows count from the top, so y is flipped: ndc y = 1 is row 0. Points outside the view give
  // pixels outside the picture.
  int y = int(std::floor((0.5f - ndc.y * 0.5f) * float(height)));
  return std::make_pair(x, y);
}

void KeepPicture(const Image& image, const std::string& name) {
  if (std::getenv("CRUMBLE_KEEP_PICTURES") == nullptr) return;
  WritePng(std::filesystem::path("pictures") / (name + ".png"), image);
}

int DistinctColoursOfPng(const std::string& path, int& width, int& height) {
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!pixels) return -1;
  std::set<uint32_t> colours;
  for (int i = 0; i < width * height; ++i) {
    const unsigned char* p = pixels + size_t(i) * 4;
    // Keeps four bits a channel, so slight shading differences do not count: 200 and 207 both
    // become 12.
    colours.insert(uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4));
  }
  stbi_image_free(pixels);
  return int(colours.size());
}

}  // namespace crumble::host::render_test
