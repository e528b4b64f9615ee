#include "host/render/gpu_mesh.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "host/render/shaders.h"

namespace crumble::host {
namespace {

uint32_t MaxIndex(const Mesh& mesh) {
  uint32_t result = 0;
  std::span<const std::byte> bytes = mesh.IndexBytes();
  if (mesh.GetIndexFormat() == IndexFormat::UInt16) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      uint16_t v;
      std::memcpy(&v, bytes.data() + i, 2);
      result = std::max<uint32_t>(result, v);
    }
  } else {
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + i, 4);
      result = std::max(result, v);
    }
  }
  return result;
}

}  // namespace

GpuMesh::GpuMesh()
    : vertexArray_(GlObject::Create(GlObjectKind::VertexArray)),
      vertexBuffer_(GlObject::Create(GlObjectKind::Buffer)),
      indexBuffer_(GlObject::Create(GlObjectKind::Buffer)) {}

MeshUpload GpuMesh::Synchronise(Mesh& mesh) {
  if (!fresh_ && mesh.UploadVersion() == syncedVersion_) return {};
  MeshUpload upload{true, 0};
  bool indicesChanged = fresh_ || mesh.DeviceBuffersResized() || !mesh.ChangedIndexRanges().empty();
  glBindVertexArray(vertexArray_.Name());
  if (fresh_ || mesh.DeviceBuffersResized()) {
    Reallocate(mesh);
    upload.bytes = mesh.VertexBytes().size() + mesh.IndexBytes().size();
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.Name());
    for (const ByteRange& r : mesh.ChangedVertexRanges()) {
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(r.begin), GLsizeiptr(r.Size()), mesh.VertexBytes().data() + r.begin);
      upload.bytes += r.Size();
    }
    // The element buffer binding belongs to the vertex array, which is bound.
    for (const ByteRange& r : mesh.ChangedIndexRanges()) {
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(r.begin), GLsizeiptr(r.Size()), mesh.IndexBytes().data() + r.begin);
      upload.bytes += r.Size();
    }
  }
  glBindVertexArray(0);
  vertexCount_ = mesh.VertexCount();
  indexCount_ = mesh.IndexCount();
  indexFormat_ = mesh.GetIndexFormat();
  subMeshes_ = mesh.SubMeshes();
  if (indicesChanged) maxIndex_ = MaxIndex(mesh);
  Validate(mesh);
  fresh_ = false;
  syncedVersion_ = mesh.UploadVersion();
  mesh.MarkDeviceSynchronised();
  return upload;
}

void GpuMesh::Reallocate(const Mesh& mesh) {
  // Called with the vertex array bound, so the element buffer binding is recorded in it.
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.Name());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.VertexBytes().size()),
               mesh.VertexBytes().empty() ? nullptr : mesh.VertexBytes().data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.Name());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.IndexBytes().size()),
               mesh.IndexBytes().empty() ? nullptr : mesh.IndexBytes().data(), GL_DYNAMIC_DRAW);
  BindLayout(mesh);
}

void GpuMesh::BindLayout(const Mesh& mesh) {
  for (VertexAttributeKind kind : {VertexAttributeKind::Position, VertexAttributeKind::Normal,
                                   VertexAttributeKind::Color, VertexAttributeKind::TexCoord0})
    glDisableVertexAttribArray(VertexAttributeLocation(kind));
  // Attributes a mesh lacks read as these constants: white, facing up.
  glVertexAttrib4f(VertexAttributeLocation(VertexAttributeKind::Color), 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib3f(VertexAttributeLocation(VertexAttributeKind::Normal), 0.0f, 1.0f, 0.0f);
  glVertexAttrib2f(VertexAttributeLocation(VertexAttributeKind::TexCoord0), 0.0f, 0.0f);
  size_t offset = 0;
  for (const VertexAttribute& a : mesh.VertexLayout()) {
    GLuint location = VertexAttributeLocation(a.kind);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, a.dimension, GL_FLOAT, GL_FALSE, mesh.VertexStride(),
                          reinterpret_cast<const void*>(offset));
    offset += size_t(a.dimension) * sizeof(float);
  }
}

void GpuMesh::Validate(const Mesh& mesh) {
  problem_.clear();
  const auto& layout = mesh.VertexLayout();
  bool hasPosition = std::any_of(layout.begin(), layout.end(),
                                 [](const VertexAttribute& a) { return a.kind == VertexAttributeKind::Position; });
  bool dimensionsValid = std::all_of(layout.begin(), layout.end(),
                                     [](const VertexAttribute& a) { return a.dimension >= 1 && a.dimension <= 4; });
  if (vertexCount_ == 0 && indexCount_ == 0) {
    // Nothing uploaded yet (or cleared): nothing to draw, nothing wrong.
  } else if (!hasPosition) {
    problem_ = "the vertex layout has no position";
  } else if (!dimensionsValid) {
    problem_ = "a vertex attribute has a dimension outside 1..4";
  } else if (indexCount_ > 0 && maxIndex_ >= uint32_t(vertexCount_)) {
    problem_ = "index " + std::to_string(maxIndex_) + " is beyond the " + std::to_string(vertexCount_) + " vertices";
  }
}

uint64_t GpuMesh::Draw(int& drawCalls) const {
  if (!Drawable()) return 0;
  GLenum type = indexFormat_ == IndexFormat::UInt16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  size_t indexSize = indexFormat_ == IndexFormat::UInt16 ? 2 : 4;
  glBindVertexArray(vertexArray_.Name());
  uint64_t triangles = 0;
  auto drawRange = [&](int start, int count) {
    // Sub-mesh ranges come from game code: keep them inside the index buffer.
    start = std::clamp(start, 0, indexCount_);
    count = std::clamp(count, 0, indexCount_ - start);
    count -= count % 3;
    if (count == 0) return;
    glDrawElements(GL_TRIANGLES, count, type, reinterpret_cast<const void*>(size_t(start) * indexSize));
    ++drawCalls;
    triangles += uint64_t(count / 3);
  };
  if (subMeshes_.empty()) {
    drawRange(0, indexCount_);
  } else {
    for (const SubMeshDescriptor& s : subMeshes_) drawRange(s.indexStart, s.indexCount);
  }
  glBindVertexArray(0);
  return triangles;
}

}  // namespace crumble::host
