#include "host/render/primitive_meshes.h"

#include <stdexcept>
#include <vector>

namespace crumble::host {
namespace {

struct MeshBuilder {
  std::vector<StandardVertex> vertices;
  std::vector<uint16_t> indices;

  /// Adds a quad of four corners in order around it; the triangles are wound clockwise seen from
  /// the side `normal` points to, whichever way round the corners were given.
  void AddQuad(const std::array<Vec3, 4>& corners, Vec3 normal, const std::array<Vec2, 4>& uvs) {
    auto first = uint16_t(vertices.size());
    for (int i = 0; i < 4; ++i)
      vertices.push_back({Vec4(corners[size_t(i)], 1.0f), normal, Rgba(1.0f), uvs[size_t(i)]});
    // In the left-handed world a triangle (a, b, c) is clockwise from outside exactly when
    // (b - a) x (c - a) points along the outward normal.
    bool along = glm::dot(glm::cross(corners[1] - corners[0], corners[2] - corners[0]), normal) > 0.0f;
    const uint16_t forward[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t backward[6] = {0, 2, 1, 0, 3, 2};
    for (uint16_t i : along ? forward : backward) indices.push_back(uint16_t(first + i));
  }

  std::shared_ptr<Mesh> Build(const Aabb& bounds) const {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertexBufferParams(int(vertices.size()), StandardVertexLayout());
    mesh->SetVertexBufferData(std::span<const StandardVertex>(vertices));
    mesh->SetIndexBufferParams(int(indices.size()), IndexFormat::UInt16);
    mesh->SetIndexBufferData(std::span<const uint16_t>(indices));
    mesh->SetSubMeshCount(1);
    mesh->SetSubMesh(0, {0, int(indices.size())});
    mesh->SetBounds(bounds);
    mesh->UploadMeshData();
    return mesh;
  }
};

// The face region of the voxel texture: the middle half of the cell nearest (0, 0) of 16 x 16.
constexpr float FaceUvBegin = 0.25f / 16.0f;
constexpr float FaceUvSize = 0.5f / 16.0f;

Vec2 FaceUv(float s, float t) { return Vec2(FaceUvBegin + s * FaceUvSize, FaceUvBegin + t * FaceUvSize); }

const std::array<Vec2, 4> UnitUvs = {FaceUv(0, 0), FaceUv(1, 0), FaceUv(1, 1), FaceUv(0, 1)};

}  // namespace

const std::array<VertexAttribute, 4>& StandardVertexLayout() {
  static const std::array<VertexAttribute, 4> layout = {{{VertexAttributeKind::Position, 4},
                                                         {VertexAttributeKind::Normal, 3},
                                                         {VertexAttributeKind::Color, 4},
                                                         {VertexAttributeKind::TexCoord0, 2}}};
  return layout;
}

std::shared_ptr<Mesh> CreateCubeMesh(float size) {
  MeshBuilder builder;
  const float h = size * 0.5f;
  const Vec3 normals[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 n : normals) {
    // Two axes across the face; AddQuad settles the winding.
    Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 v = glm::cross(n, u);
    Vec3 c = n * h;
    builder.AddQuad({c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h}, n, UnitUvs);
  }
  return builder.Build({Vec3(0.0f), Vec3(h)});
}

std::shared_ptr<Mesh> CreatePlaneMesh(float size, int subdivisions) {
  if (subdivisions < 1 || subdivisions > 100)
    throw std::invalid_argument("CreatePlaneMesh: subdivisions must be 1..100");
  MeshBuilder builder;
  const float h = size * 0.5f;
  const float step = size / float(subdivisions);
  const float uvStep = 1.0f / float(subdivisions);
  for (int j = 0; j < subdivisions; ++j) {
    for (int i = 0; i < subdivisions; ++i) {
      float x0 = -h + step * float(i), z0 = -h + step * float(j);
      float s0 = uvStep * float(i), t0 = uvStep * float(j);
      builder.AddQuad(
          {Vec3(x0, 0, z0), Vec3(x0 + step, 0, z0), Vec3(x0 + step, 0, z0 + step), Vec3(x0, 0, z0 + step)},
          Vec3(0, 1, 0),
          {FaceUv(s0, t0), FaceUv(s0 + uvStep, t0), FaceUv(s0 + uvStep, t0 + uvStep), FaceUv(s0, t0 + uvStep)});
    }
  }
  return builder.Build({Vec3(0.0f), Vec3(h, 0.0f, h)});
}

std::shared_ptr<Mesh> CreateQuadMesh(float size) {
  MeshBuilder builder;
  const float h = size * 0.5f;
  builder.AddQuad({Vec3(-h, -h, 0), Vec3(h, -h, 0), Vec3(h, h, 0), Vec3(-h, h, 0)}, Vec3(0, 0, -1), UnitUvs);
  return builder.Build({Vec3(0.0f), Vec3(h, h, 0.0f)});
}

}  // namespace crumble::host
