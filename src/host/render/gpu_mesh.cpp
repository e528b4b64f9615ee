#include "host/render/gpu_mesh.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "host/render/shaders.h"

namespace crumble::host {
namespace {

// The largest index in bytes [r.begin, r.end) of the mesh's index buffer.
uint32_t MaxIndexIn(const Mesh& mesh, ByteRange r) {
  uint32_t result = 0;
  std::span<const std::byte> bytes = mesh.IndexBytes();
  size_t end = std::min(r.end, bytes.size());
  if (mesh.GetIndexFormat() == IndexFormat::UInt16) {
    for (size_t i = r.begin & ~size_t(1); i + 2 <= end; i += 2) {
      uint16_t v;
      std::memcpy(&v, bytes.data() + i, 2);
      result = std::max<uint32_t>(result, v);
    }
  } else {
    for (size_t i = r.begin & ~size_t(3); i + 4 <= end; i += 4) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + i, 4);
      result = std::max(result, v);
    }
  }
  return result;
}

uint32_t MaxIndex(const Mesh& mesh) { return MaxIndexIn(mesh, {0, mesh.IndexBytes().size()}); }

// Device storage for `needed` bytes in a buffer that has `room`. A new copy gets an exact fit (most
// meshes never change size); growth past the room adds half again, so that a mesh growing a little
// every frame is re-sent whole only now and then, at a bounded cost in memory.
size_t RoomFor(size_t needed, size_t room, bool fresh) {
  if (fresh) return needed;
  if (needed <= room) return room;
  return needed + needed / 2;
}

}  // namespace

GpuMesh::GpuMesh()
    : vertexArray_(GlObject::Create(GlObjectKind::VertexArray)),
      vertexBuffer_(GlObject::Create(GlObjectKind::Buffer)),
      indexBuffer_(GlObject::Create(GlObjectKind::Buffer)) {}

MeshUpload GpuMesh::Synchronise(Mesh& mesh) {
  if (!fresh_ && mesh.UploadVersion() == syncedVersion_) return {};
  MeshUpload upload{true, 0, 0};
  UpdateMaxIndex(mesh);
  glBindVertexArray(vertexArray_.Name());
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.Name());
  SendBuffer(GL_ARRAY_BUFFER, vertexRoom_, mesh.VertexLayoutChanged(), mesh.VertexBytes(), mesh.ChangedVertexRanges(),
             upload);
  // Attribute pointers name the buffer, not its storage: only a new layout needs them set again.
  if (fresh_ || mesh.VertexLayoutChanged()) BindLayout(mesh);
  // Bound with the vertex array bound, so the vertex array records it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.Name());
  SendBuffer(GL_ELEMENT_ARRAY_BUFFER, indexRoom_, mesh.IndexFormatChanged(), mesh.IndexBytes(),
             mesh.ChangedIndexRanges(), upload);
  glBindVertexArray(0);
  vertexCount_ = mesh.VertexCount();
  indexCount_ = mesh.IndexCount();
  indexFormat_ = mesh.GetIndexFormat();
  subMeshes_ = mesh.SubMeshes();
  // The kept maximum may be of indices since overwritten or cut off: look at them all before refusing.
  if (indexCount_ > 0 && maxIndex_ >= uint32_t(vertexCount_)) maxIndex_ = MaxIndex(mesh);
  Validate(mesh);
  fresh_ = false;
  syncedVersion_ = mesh.UploadVersion();
  mesh.MarkDeviceSynchronised();
  return upload;
}

void GpuMesh::UpdateMaxIndex(const Mesh& mesh) {
  // Called before synchronising, while the changed ranges are known. Looking at the changed
  // indices alone keeps a growing mesh's upload in proportion to its growth; the result is at
  // least the largest index held.
  if (fresh_ || mesh.IndexFormatChanged()) {
    maxIndex_ = MaxIndex(mesh);
    return;
  }
  for (const ByteRange& r : mesh.ChangedIndexRanges()) maxIndex_ = std::max(maxIndex_, MaxIndexIn(mesh, r));
}

void GpuMesh::SendBuffer(unsigned target, size_t& room, bool relaidOut, std::span<const std::byte> bytes,
                         const std::vector<ByteRange>& changed, MeshUpload& upload) {
  if (fresh_ || relaidOut || bytes.size() > room) {
    // New storage: everything goes.
    room = RoomFor(bytes.size(), room, fresh_);
    glBufferData(target, GLsizeiptr(room), nullptr, GL_DYNAMIC_DRAW);
    if (!bytes.empty()) glBufferSubData(target, 0, GLsizeiptr(bytes.size()), bytes.data());
    upload.bytes += bytes.size();
    ++upload.reallocations;
    return;
  }
  // The changed ranges lie inside the buffer and include any tail it grew by.
  for (const ByteRange& r : changed) {
    glBufferSubData(target, GLintptr(r.begin), GLsizeiptr(r.Size()), bytes.data() + r.begin);
    upload.bytes += r.Size();
  }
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
